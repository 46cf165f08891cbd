#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// JUCE runs its own timed loop only when modal loops are switched on, which the plug-in's code
// is built without; tests that need windows to map and paint, or posted messages to arrive,
// pump the queue themselves. Returns whether the condition came true before the time ran out.
inline bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

inline void runMessageLoop (int milliseconds)
{
    runMessageLoopUntil ([] { return false; }, milliseconds);
}

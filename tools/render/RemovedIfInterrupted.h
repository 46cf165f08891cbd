#pragma once

#include <juce_core/juce_core.h>

#include <csignal>

// While one of these lives, its file is deleted if a signal ends the program (Ctrl-C, Ctrl-\,
// kill, a closed terminal or pipe, a timer, a crash). The program then ends as that signal would
// have ended it. Signals that were ignored when the program started (as under nohup), or that a
// runtime already handles, are left so.
class RemovedIfInterrupted
{
public:
    // Throws RenderError when too many files are looked after at once.
    explicit RemovedIfInterrupted (const juce::File& file);
    ~RemovedIfInterrupted();

    RemovedIfInterrupted (const RemovedIfInterrupted&) = delete;
    RemovedIfInterrupted& operator= (const RemovedIfInterrupted&) = delete;

    // Takes over the signals that end a program. Called first thing in main, so that what was
    // ignored is seen before anything else changes it.
    static void installHandlers();

    // While one lives, those signals wait: files are moved into place, and folders made for them,
    // or all of it undone, as a whole.
    class Deferred
    {
    public:
        Deferred();
        ~Deferred();

        Deferred (const Deferred&) = delete;
        Deferred& operator= (const Deferred&) = delete;

    private:
        sigset_t previous {};
    };

private:
    size_t slot = 0;
};

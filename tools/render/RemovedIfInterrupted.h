#pragma once

#include <juce_core/juce_core.h>

#include <csignal>

// While one of these lives, its path is removed if a signal ends the program (Ctrl-C, Ctrl-\,
// kill, a closed terminal or pipe, a timer, a crash): a file is unlinked, a folder removed once
// empty. The program then ends as that signal would have ended it. Signals that were ignored
// when the program started (as under nohup), or that a runtime already handles, are left so.
class RemovedIfInterrupted
{
public:
    enum class Kind { file, folder };

    // Throws RenderError when too many paths are looked after at once.
    RemovedIfInterrupted (const juce::File& path, Kind kind);
    ~RemovedIfInterrupted();

    RemovedIfInterrupted (const RemovedIfInterrupted&) = delete;
    RemovedIfInterrupted& operator= (const RemovedIfInterrupted&) = delete;

    // Takes over the signals that end a program. Called first thing in main, so that what was
    // ignored is seen before anything else changes it.
    static void installHandlers();

    // While one lives, those signals wait: files are moved into place or put back as a whole.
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

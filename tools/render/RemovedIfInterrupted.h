#pragma once

#include <juce_core/juce_core.h>

// While one of these lives, its file is deleted if the program is stopped by SIGINT, SIGTERM
// or SIGHUP (Ctrl-C, kill, a closed terminal), so an interrupted render leaves nothing behind,
// as a failed one does. The program then ends as that signal would have ended it. At most two
// files are looked after at once.
class RemovedIfInterrupted
{
public:
    explicit RemovedIfInterrupted (const juce::File& file);
    ~RemovedIfInterrupted();

    RemovedIfInterrupted (const RemovedIfInterrupted&) = delete;
    RemovedIfInterrupted& operator= (const RemovedIfInterrupted&) = delete;

private:
    size_t slot = 0;
};

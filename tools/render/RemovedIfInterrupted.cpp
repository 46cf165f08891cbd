#include "RemovedIfInterrupted.h"

#include <climits>
#include <csignal>
#include <unistd.h>

namespace
{
// Filled before it is marked in use, and read by the signal handler, which may only call
// functions that are safe there.
struct Slot
{
    char path[PATH_MAX] {};
    volatile std::sig_atomic_t inUse = 0;
};

Slot slots[2];

extern "C" void removeAndStop (int signalNumber)
{
    for (auto& slot : slots)
        if (slot.inUse != 0)
            ::unlink (slot.path);

    std::signal (signalNumber, SIG_DFL);
    ::raise (signalNumber);
}

void installHandlers()
{
    static const bool installed = []
    {
        struct sigaction action {};
        action.sa_handler = removeAndStop;
        sigemptyset (&action.sa_mask);

        for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
            sigaction (signalNumber, &action, nullptr);

        return true;
    }();

    juce::ignoreUnused (installed);
}
} // namespace

RemovedIfInterrupted::RemovedIfInterrupted (const juce::File& file)
{
    installHandlers();

    while (slot < std::size (slots) && slots[slot].inUse != 0)
        ++slot;

    jassert (slot < std::size (slots));

    if (slot < std::size (slots))
    {
        file.getFullPathName().copyToUTF8 (slots[slot].path, sizeof (slots[slot].path));
        slots[slot].inUse = 1;
    }
}

RemovedIfInterrupted::~RemovedIfInterrupted()
{
    if (slot < std::size (slots))
        slots[slot].inUse = 0;
}

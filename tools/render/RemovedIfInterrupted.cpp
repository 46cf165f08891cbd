#include "RemovedIfInterrupted.h"

#include "RenderError.h"

#include <climits>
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

// The outputs' hidden names, and a probe's.
Slot slots[4];

// Every signal whose default action ends the program and that a program can catch.
constexpr int endingSignals[] { SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
                                SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
                                SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS };

sigset_t handledSignals;

extern "C" void removeAndStop (int signalNumber)
{
    for (auto& slot : slots)
        if (slot.inUse != 0)
            ::unlink (slot.path);

    std::signal (signalNumber, SIG_DFL);
    ::raise (signalNumber);
}
} // namespace

void RemovedIfInterrupted::installHandlers()
{
    static const bool installed = []
    {
        sigemptyset (&handledSignals);
        struct sigaction action {};
        action.sa_handler = removeAndStop;
        sigfillset (&action.sa_mask);

        for (const int signalNumber : endingSignals)
        {
            struct sigaction previous {};

            // Left alone: what is ignored (nohup) or already has a handler (a sanitizer's).
            if (sigaction (signalNumber, nullptr, &previous) != 0 || (previous.sa_flags & SA_SIGINFO) != 0
                || previous.sa_handler != SIG_DFL)
                continue;

            sigaction (signalNumber, &action, nullptr);
            sigaddset (&handledSignals, signalNumber);
        }

        return true;
    }();

    juce::ignoreUnused (installed);
}

RemovedIfInterrupted::RemovedIfInterrupted (const juce::File& file)
{
    installHandlers();

    while (slot < std::size (slots) && slots[slot].inUse != 0)
        ++slot;

    if (slot == std::size (slots))
        throw RenderError ("cannot write " + file.getFullPathName() + ": too many unfinished files at once");

    file.getFullPathName().copyToUTF8 (slots[slot].path, sizeof (slots[slot].path));
    slots[slot].inUse = 1;
}

RemovedIfInterrupted::~RemovedIfInterrupted()
{
    slots[slot].inUse = 0;
}

RemovedIfInterrupted::Deferred::Deferred()
{
    installHandlers();
    sigprocmask (SIG_BLOCK, &handledSignals, &previous);
}

RemovedIfInterrupted::Deferred::~Deferred()
{
    sigprocmask (SIG_SETMASK, &previous, nullptr);
}

#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Texts as a program's argv or environment takes them: pointers into strings kept here, with a
// null pointer after the last.
class CStrings
{
public:
    explicit CStrings (std::vector<std::string> textsIn) : texts (std::move (textsIn))
    {
        for (auto& text : texts)
            pointers.push_back (text.data());

        pointers.push_back (nullptr);
    }

    explicit CStrings (const juce::StringArray& textsIn) : CStrings (toStdStrings (textsIn)) {}

    CStrings (const CStrings&) = delete;
    CStrings& operator= (const CStrings&) = delete;

    char** get() { return pointers.data(); }

private:
    static std::vector<std::string> toStdStrings (const juce::StringArray& juceTexts)
    {
        std::vector<std::string> result;
        for (const auto& text : juceTexts)
            result.push_back (text.toStdString());
        return result;
    }

    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

// A program's answer to one command line: its exit code and what it printed on the streams
// asked for (juce::ChildProcess::wantStdOut, wantStdErr or both). A program ended by a signal
// answers 128 plus the signal's number, as a shell reports it.
struct ProgramRun
{
    int exitCode = -1;
    juce::String output;
    bool timedOut = false;
};

// Runs the command (its program looked up on PATH) with nothing on stdin, in a process group of
// its own. A program that has not exited and closed its output by the timeout - or that left a
// process of its own holding the output open - is killed with everything it started, and the
// test fails, instead of the whole run waiting for it.
inline ProgramRun runProgram (const juce::StringArray& command, int streams, int timeoutMilliseconds = 60000)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMilliseconds);
    const auto millisecondsLeft = [deadline]
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        return (int) std::max<decltype (left)> (left, 0);
    };

    const auto commandLine = command.joinIntoString (" ");
    ProgramRun run;

    CStrings argv (command);

    int pipeEnds[2];
    if (pipe2 (pipeEnds, O_CLOEXEC) != 0)
    {
        ADD_FAILURE() << "no pipe for " << commandLine << ": " << std::strerror (errno);
        return run;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    for (const auto& [flag, stream] : { std::pair { (int) juce::ChildProcess::wantStdOut, STDOUT_FILENO },
                                        std::pair { (int) juce::ChildProcess::wantStdErr, STDERR_FILENO } })
    {
        if ((streams & flag) != 0)
            posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], stream);
        else
            posix_spawn_file_actions_addopen (&actions, stream, "/dev/null", O_WRONLY, 0);
    }

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup (&attributes, 0);

    pid_t pid = 0;
    const auto spawnError = posix_spawnp (&pid, argv.get()[0], &actions, &attributes, argv.get(), environ);
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    close (pipeEnds[1]);

    if (spawnError != 0)
    {
        close (pipeEnds[0]);
        ADD_FAILURE() << "could not start " << commandLine << ": " << std::strerror (spawnError);
        return run;
    }

    juce::MemoryOutputStream output;

    while (! run.timedOut)
    {
        const auto left = millisecondsLeft();
        pollfd readable { pipeEnds[0], POLLIN, 0 };
        const auto ready = left > 0 ? poll (&readable, 1, left) : 0;

        if (ready < 0 && errno == EINTR)
            continue;

        if (ready <= 0)
        {
            run.timedOut = true;
            break;
        }

        char buffer[4096];
        const auto count = read (pipeEnds[0], buffer, sizeof (buffer));

        if (count < 0 && errno == EINTR)
            continue;

        if (count <= 0)
            break;

        output.write (buffer, (size_t) count);
    }

    close (pipeEnds[0]);

    // The output is closed; the program may still be running.
    int status = 0;

    while (! run.timedOut)
    {
        const auto reaped = waitpid (pid, &status, WNOHANG);

        if (reaped == pid)
            break;

        if (reaped < 0 && errno != EINTR)
        {
            ADD_FAILURE() << "lost track of " << commandLine << ": " << std::strerror (errno);
            return run;
        }

        if (millisecondsLeft() == 0)
            run.timedOut = true;
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    if (run.timedOut)
    {
        // The program is not reaped yet, so its process group is still its own.
        kill (-pid, SIGKILL);
        while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
        ADD_FAILURE() << commandLine << " did not finish within " << timeoutMilliseconds
                      << " ms; it and the processes it started were killed";
    }

    run.exitCode = WIFSIGNALED (status) ? 128 + WTERMSIG (status) : WEXITSTATUS (status);
    run.output = juce::String::fromUTF8 (static_cast<const char*> (output.getData()), (int) output.getDataSize());
    return run;
}

#include "ProgramRun.h"

#include <gtest/gtest-spi.h>

namespace
{
ProgramRun runBash (const juce::String& script, int streams, int timeoutMilliseconds = 60000)
{
    return runProgram ({ "bash", "-c", script }, streams, timeoutMilliseconds);
}

// Whether the process is alive: neither gone nor a zombie that nobody has reaped yet.
bool isAlive (int pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    const auto state = stat.fromLastOccurrenceOf (") ", false, false).trimStart();
    return state.isNotEmpty() && state[0] != 'Z' && state[0] != 'X';
}
} // namespace

TEST (ProgramRun, KeepsTheStreamsAskedForAndTheExitCode)
{
    struct Case { int streams; const char* output; };
    for (const auto& c : { Case { juce::ChildProcess::wantStdOut, "out\n" },
                           Case { juce::ChildProcess::wantStdErr, "err\n" },
                           Case { juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr, "out\nerr\n" } })
    {
        const auto run = runBash ("echo out; echo err >&2; exit 3", c.streams);
        EXPECT_EQ (run.output, c.output) << c.streams;
        EXPECT_EQ (run.exitCode, 3) << c.streams;
        EXPECT_FALSE (run.timedOut) << c.streams;
    }
}

// A crash must not pass for success.
TEST (ProgramRun, AProgramEndedByASignalAnswersAsAShellDoes)
{
    const auto run = runBash ("kill -SEGV $$", juce::ChildProcess::wantStdErr);
    EXPECT_EQ (run.exitCode, 128 + SIGSEGV);
}

// Each program prints the process ID of a sleeper it started in the background, then hangs in
// its own way; the run is cut off at the timeout and the sleeper is killed with it.
TEST (ProgramRun, AHangIsCutOffAtTheTimeoutWithEverythingItStarted)
{
    struct Case { const char* hang; const char* script; };
    for (const auto& c : { Case { "waits for its sleeper", "sleep 600 & echo $!; wait" },
                           Case { "exits, its sleeper holding the output open", "sleep 600 & echo $!" },
                           Case { "closes its output and waits", "sleep 600 >&- 2>&- & echo $!; exec >&- 2>&-; wait" } })
    {
        SCOPED_TRACE (c.hang);
        const auto started = std::chrono::steady_clock::now();
        ProgramRun run;
        EXPECT_NONFATAL_FAILURE (run = runBash (c.script, juce::ChildProcess::wantStdOut, 1000),
                                 "did not finish within 1000 ms");
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (30));
        EXPECT_TRUE (run.timedOut);

        const auto sleeper = run.output.getIntValue();
        ASSERT_GT (sleeper, 0) << run.output;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (isAlive (sleeper) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        EXPECT_FALSE (isAlive (sleeper)) << "sleeper " << sleeper;
    }
}

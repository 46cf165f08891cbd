#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// A program's answer to one command line: its exit code and what it printed on the streams
// asked for (juce::ChildProcess::wantStdOut, wantStdErr or both).
struct ProgramRun
{
    int exitCode = -1;
    juce::String output;
};

inline ProgramRun runProgram (const juce::StringArray& command, int streams, int timeoutMilliseconds = 60000)
{
    juce::ChildProcess process;
    EXPECT_TRUE (process.start (command, streams)) << command.joinIntoString (" ");

    ProgramRun run;
    run.output = process.readAllProcessOutput();
    EXPECT_TRUE (process.waitForProcessToFinish (timeoutMilliseconds)) << command.joinIntoString (" ");
    run.exitCode = (int) process.getExitCode();
    return run;
}

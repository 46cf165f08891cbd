#pragma once

#include "ProgramRun.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

// A shell that sets up how the renderer starts, then becomes it (so that it keeps its process).
inline juce::StringArray startingAfter (const juce::String& shellCommands)
{
    return { "bash", "-c", shellCommands + " && exec \"$0\" \"$@\"" };
}

// No file the renderer writes can grow past the limit, as if the disk were full; the signal
// that would otherwise end it is ignored, so its writes fail instead.
inline juce::StringArray withFileSizeLimit (int kib)
{
    return startingAfter ("ulimit -f " + juce::String (kib) + " && trap '' XFSZ");
}

// An unprivileged user other than the owner of the test's files (who may be the superuser).
constexpr int otherUser = 65533;
constexpr int thirdUser = 65534;

inline juce::StringArray asUser (int user)
{
    const auto id = juce::String (user);
    return { "setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups" };
}

// spindrel-render's answer to one command line, with what it printed on stderr; `prefix` (as
// from withFileSizeLimit or asUser) starts it.
inline ProgramRun runTool (const juce::StringArray& arguments, const juce::StringArray& prefix = {})
{
    auto command = prefix;
    command.add (SPINDREL_RENDER);
    command.addArray (arguments);

    return runProgram (command, juce::ChildProcess::wantStdErr);
}

// spindrel-render at work in the background, for tests that act on it while it renders. Its
// output goes nowhere and it dumps no core.
class RunningTool
{
public:
    struct Setup
    {
        juce::StringArray prefix;                // as for runTool
        std::vector<juce::String> environment;   // NAME=VALUE, over the test's own
        bool stderrIsClosedPipe = false;         // its stderr a pipe whose reader has gone
        juce::File stderrFile;                   // else where its stderr goes, if anywhere
    };

    RunningTool (const juce::StringArray& toolArguments, const Setup& setup)
    {
        auto command = setup.prefix;
        command.addArray (startingAfter ("ulimit -c 0"));
        command.add (SPINDREL_RENDER);
        command.addArray (toolArguments);

        // A variable given replaces the test's own of that name (the first of a name counts).
        std::vector<std::string> variables;
        const auto named = [] (const std::string& variable) { return variable.substr (0, variable.find ('=') + 1); };
        for (const auto& variable : setup.environment)
            variables.push_back (variable.toStdString());
        for (auto** variable = environ; *variable != nullptr; ++variable)
            if (std::none_of (variables.begin(), variables.end(), [&] (const std::string& given) { return named (given) == named (*variable); }))
                variables.push_back (*variable);

        CStrings argv (command), envp (std::move (variables));
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init (&files);
        posix_spawn_file_actions_addopen (&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

        // The pipe's ends are all closed once the renderer has started: it writes into nothing.
        int pipeEnds[2] {};
        const auto stderrPath = setup.stderrFile == juce::File() ? std::string ("/dev/null") : setup.stderrFile.getFullPathName().toStdString();
        if (setup.stderrIsClosedPipe && ::pipe2 (pipeEnds, O_CLOEXEC) == 0)
            posix_spawn_file_actions_adddup2 (&files, pipeEnds[1], STDERR_FILENO);
        else
            posix_spawn_file_actions_addopen (&files, STDERR_FILENO, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        EXPECT_EQ (posix_spawnp (&pid, argv.get()[0], &files, nullptr, argv.get(), envp.get()), 0) << command.joinIntoString (" ");
        posix_spawn_file_actions_destroy (&files);

        if (setup.stderrIsClosedPipe)
        {
            ::close (pipeEnds[0]);
            ::close (pipeEnds[1]);
        }
    }

    ~RunningTool()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    // Waits until the renderer holds a file open in `folder` (named or not): its output is under way.
    bool waitUntilWritingIn (const juce::File& folder) const
    {
        const auto prefix = folder.getFullPathName() + "/";

        for (const auto giveUp = juce::Time::getMillisecondCounter() + 60000; juce::Time::getMillisecondCounter() < giveUp;)
        {
            const juce::File process ("/proc/" + juce::String (pid));

            for (const auto& entry : juce::RangedDirectoryIterator (process.getChildFile ("fd"), false))
                if (entry.getFile().getNativeLinkedTarget().startsWith (prefix))
                    return true;

            // Ended already (a zombie): it never will.
            if (process.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z"))
                return false;

            juce::Thread::sleep (5);
        }

        return false;
    }

    void signal (int signalNumber) const { ::kill (pid, signalNumber); }

    // Its wait status once it has ended; after two minutes it is killed and the test fails.
    int waitForEnd()
    {
        int status = 0;

        for (const auto giveUp = juce::Time::getMillisecondCounter() + 120000;;)
        {
            if (::waitpid (pid, &status, WNOHANG) == pid)
                break;

            if (juce::Time::getMillisecondCounter() > giveUp)
            {
                ADD_FAILURE() << "the renderer did not end";
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
                break;
            }

            juce::Thread::sleep (5);
        }

        pid = 0;
        return status;
    }

private:
    pid_t pid = 0;
};

// Runs the renderer on files in a fresh temporary folder.
class RenderToolFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("spindrel-render-tests");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Written in the format that the name's extension gives.
    juce::File writeInput (const juce::String& name, const juce::AudioBuffer<float>& audio,
                           double rate = sampleRate, int bitsPerSample = 32)
    {
        const auto file = folder.getChildFile (name);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        auto stream = std::make_unique<juce::FileOutputStream> (file);
        const std::unique_ptr<juce::AudioFormatWriter> writer (formats.findFormatForFileExtension (file.getFileExtension())
            ->createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));
        EXPECT_NE (writer, nullptr) << name;

        if (writer != nullptr)
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }

        return file;
    }

    static juce::AudioBuffer<float> constant (float value, int numSamples)
    {
        juce::AudioBuffer<float> audio (2, numSamples);

        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (audio.getWritePointer (channel), value, numSamples);

        return audio;
    }

    // Expects the renderer to refuse the command line: one line on stderr with the message, a
    // non-zero exit, and the temporary folder as it was: nothing created, nothing changed.
    // Returns what the renderer said.
    juce::String expectRefusal (const juce::StringArray& arguments, const juce::String& message,
                                const juce::StringArray& prefix = {}) const
    {
        const auto before = contents();
        const auto run = runTool (arguments, prefix);

        EXPECT_NE (run.exitCode, 0) << message;
        EXPECT_TRUE (run.output.startsWith ("spindrel-render: ")) << run.output;
        EXPECT_TRUE (run.output.contains (message)) << "expected: " << message << "\n     got: " << run.output;
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << run.output;
        EXPECT_EQ (changesSince (before), "") << message;
        return run.output;
    }

    static constexpr double sampleRate = 44100.0;
    juce::File folder;

    // Everything in the folder, hidden or not, by relative path: a file by its bytes, a link by
    // its target, a directory by its mark. Linked directories are not entered.
    std::map<juce::String, std::string> contents() const
    {
        std::map<juce::String, std::string> found;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
        {
            const auto& file = entry.getFile();
            auto& recorded = found[file.getRelativePathFrom (folder)];

            if (file.isSymbolicLink())
                recorded = "link to " + file.getNativeLinkedTarget().toStdString();
            else if (file.isDirectory())
                recorded = "directory";
            else
                recorded = bytesOf (file);
        }

        return found;
    }

    static std::string bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        return { static_cast<const char*> (bytes.getData()), bytes.getSize() };
    }

    // The paths added, removed or changed since `before`.
    juce::String changesSince (const std::map<juce::String, std::string>& before) const
    {
        const auto after = contents();
        juce::StringArray changed;

        for (const auto& [path, bytes] : before)
            if (const auto now = after.find (path); now == after.end() || now->second != bytes)
                changed.add (path);

        for (const auto& entry : after)
            if (before.count (entry.first) == 0)
                changed.add (entry.first);

        return changed.joinIntoString (", ");
    }
};

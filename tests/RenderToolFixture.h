#pragma once

#include "ProgramRun.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <map>

// spindrel-render's answer to one command line, with what it printed on stderr.
// With a file size limit (in KiB), no file the renderer writes can grow past it, as if the disk
// were full; the signal that would otherwise end it is ignored, so its writes fail instead.
inline ProgramRun runTool (const juce::StringArray& arguments, int fileSizeLimitKiB = 0)
{
    juce::StringArray command;

    if (fileSizeLimitKiB > 0)
        command.addArray ({ "bash", "-c", "ulimit -f " + juce::String (fileSizeLimitKiB) + " && trap '' XFSZ && exec \"$0\" \"$@\"" });

    command.add (SPINDREL_RENDER);
    command.addArray (arguments);

    return runProgram (command, juce::ChildProcess::wantStdErr);
}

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
    juce::String expectRefusal (const juce::StringArray& arguments, const juce::String& message, int fileSizeLimitKiB = 0) const
    {
        const auto before = contents();
        const auto run = runTool (arguments, fileSizeLimitKiB);

        EXPECT_NE (run.exitCode, 0) << message;
        EXPECT_TRUE (run.output.startsWith ("spindrel-render: ")) << run.output;
        EXPECT_TRUE (run.output.contains (message)) << "expected: " << message << "\n     got: " << run.output;
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << run.output;
        EXPECT_EQ (changesSince (before), "") << message;
        return run.output;
    }

    static constexpr double sampleRate = 44100.0;
    juce::File folder;

private:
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

#include "AudioFiles.h"
#include "PluginProcessor.h"
#include "RenderToolFixture.h"
#include "ScheduledRender.h"
#include "TestLoop.h"

namespace
{
// Settings given once and handed both to the command line and to the in-process render.
struct RenderSettings
{
    double bpm;
    int blockSize;
    juce::StringArray startValues;
    juce::StringArray changes;

    juce::StringArray arguments() const
    {
        juce::StringArray result { "--bpm", juce::String (bpm), "--block", juce::String (blockSize) };

        for (const auto& value : startValues)
            result.addArray ({ "--param", value });

        for (const auto& change : changes)
            result.addArray ({ "--at", change });

        return result;
    }

    ScheduledRender job (juce::AudioProcessor& processor, double sampleRate, int numSamples) const
    {
        ScheduledRender render;
        render.sampleRate = sampleRate;
        render.blockSize = blockSize;
        render.bpm = bpm;

        for (const auto& value : startValues)
            render.addStartValue (processor, value);

        for (const auto& change : changes)
            render.schedule.add (change, "--at", sampleRate, numSamples, processor);

        return render;
    }
};

class RenderToolTest : public RenderToolFixture
{
protected:
    // Renders with spindrel-render on the built bundle, with a plot, and expects exactly what
    // the same settings make in-process of `expected`, the audio that the tool reads or makes.
    void expectBundleRenderEqualsInProcessRender (const RenderSettings& settings, const juce::StringArray& inputArguments,
                                                  juce::AudioBuffer<float> expected, double rate, const juce::String& what)
    {
        const auto output = folder.getChildFile ("output.wav");
        const auto plot = folder.getChildFile ("output.png");

        auto arguments = settings.arguments();
        arguments.addArray (inputArguments);
        arguments.addArray ({ "-o", output.getFullPathName(), "--plugin", SPINDREL_VST3_BUNDLE,
                              "--plot", plot.getFullPathName(), "--spectrogram" });
        const auto run = runTool (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        SpindrelAudioProcessor processor;
        ManualPlayHead playHead;
        settings.job (processor, rate, expected.getNumSamples()).run (processor, playHead, expected);

        const auto rendered = AudioFiles::read (output);
        EXPECT_EQ (rendered.sampleRate, rate);
        ASSERT_EQ (rendered.samples.getNumChannels(), expected.getNumChannels());
        ASSERT_EQ (rendered.samples.getNumSamples(), expected.getNumSamples());

        for (int channel = 0; channel < expected.getNumChannels(); ++channel)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                ASSERT_EQ (rendered.samples.getSample (channel, i), expected.getSample (channel, i))
                    << what << ", channel " << channel << ", sample " << i;

        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (plot).isValid()) << what;
    }
};

// The spans in which the output differs from `reference`, as [start, end) pairs.
std::vector<std::pair<int, int>> spansOtherThan (float reference, const juce::AudioBuffer<float>& audio)
{
    std::vector<std::pair<int, int>> spans;
    const auto* samples = audio.getReadPointer (0);

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        if (samples[i] == reference)
            continue;

        if (! spans.empty() && spans.back().second == i)
            spans.back().second = i + 1;
        else
            spans.push_back ({ i, i + 1 });
    }

    return spans;
}
} // namespace

// Files of each format the renderer reads, mono and stereo, at their own sample rates.
TEST_F (RenderToolTest, BundleRenderEqualsInProcessRenderSampleForSample)
{
    const RenderSettings settings { 97.0, 300,
                                    { "speed=1/8 T", "refresh=1/4", "shape=30", "slice=-40", "mix=80", "input=3" },
                                    { "0.5s bpm 140", "1s depth=60", "1.2s stop", "1300ms play", "1.5s offset=25",
                                      "2.1s on=off", "100000smp on=on" } };
    struct Case
    {
        const char* fileName;
        int numChannels;
        double fileRate;
        int bitsPerSample;
    };

    const Case cases[] { { "input.wav", 2, 44100.0, 32 }, { "input.aiff", 1, 48000.0, 24 }, { "input.flac", 2, 48000.0, 16 } };

    for (const auto& c : cases)
    {
        auto loop = TestLoop::create (120.0, c.fileRate, 2);
        loop.setSize (c.numChannels, loop.getNumSamples(), true);
        const auto input = writeInput (c.fileName, loop, c.fileRate, c.bitsPerSample);
        expectBundleRenderEqualsInProcessRender (settings, { input.getFullPathName() }, AudioFiles::read (input).samples,
                                                 c.fileRate, c.fileName);
    }
}

// The tool renders as a stream, a stretch at a time; renders many stretches long, with changes
// on both sides of a stretch's end, must still equal the whole render done in one piece. The
// block size does not divide the stretch, so stretches end on block boundaries of their own.
TEST_F (RenderToolTest, LongRenderStreamsEqualToInProcessRender)
{
    const RenderSettings settings { 150.0, 300, { "speed=1/16", "refresh=1/4", "depth=80", "shape=70" },
                                    { "65399smp refresh=1/8", "65400smp depth=40", "3s bpm 174", "8s stop", "8.5s play",
                                      "12s speed=1/32 T", "16s bpm 90", "20s on=off", "21s on=on", "24s slice=50",
                                      "26s offset=30", "28s bpm 200", "30s input=-6" } };
    constexpr int bars = 20; // 32 s at 150 BPM: over twenty of the tool's stretches

    struct Case
    {
        const char* what;
        bool fromFile;
    };

    const auto loop = TestLoop::create (settings.bpm, sampleRate, bars);
    ASSERT_GT (loop.getNumSamples(), 20 * ScheduledRender::streamedStretch);

    for (const auto& c : { Case { "file input", true }, Case { "built-in loop", false } })
    {
        const auto input = c.fromFile ? juce::StringArray { writeInput ("long.wav", loop).getFullPathName() }
                                      : juce::StringArray { "--bars", juce::String (bars) };
        expectBundleRenderEqualsInProcessRender (settings, input, loop, sampleRate, c.what);
    }
}

// A constant input makes every capture stand out from the passed-through signal, so the
// output shows where the cycles start and how long they capture.
// 120 BPM at 44100 Hz: cycles ("1/4") of 22050 samples and captures ("1/16") of 5512, which
// take 5511 samples and differ from the dry signal from their second; at 60 BPM 44100 and 11025.
TEST_F (RenderToolTest, ScheduledChangesLandOnTheirSamples)
{
    struct Case
    {
        const char* tempoChange;
        std::vector<std::pair<int, int>> expectedSpans;
    };

    const std::vector<std::pair<int, int>> before {
        { 0, 5511 },          // the first cycle, faded in from silence
        { 22051, 25000 },     // the second, cut short by the stop at 25000
        { 40001, 45511 },     // the restart at 40000 begins a new cycle
    };
    // The input gain set at 150000 changes everything from there on.

    const Case cases[] {
        // The change at a cycle's first sample comes after that cycle took its lengths.
        { "62050smp bpm 60", { { 62051, 67561 }, { 84101, 95124 }, { 128201, 139224 }, { 150000, 154350 } } },
        // One sample earlier, the cycle at 62050 already has the new lengths.
        { "62049smp bpm 60", { { 62051, 73074 }, { 106151, 117174 }, { 150000, 154350 } } },
    };

    const auto input = writeInput ("constant.wav", constant (0.25f, 154350));

    for (const auto& c : cases)
    {
        const auto output = folder.getChildFile ("scheduled.wav");
        const auto run = runTool ({ input.getFullPathName(), "-o", output.getFullPathName(), "--plugin", SPINDREL_VST3_BUNDLE,
                                    "--param", "speed=1/16", "--param", "refresh=1/4",
                                    "--at", "25000smp stop", "--at", "40000smp play", "--at", c.tempoChange,
                                    "--at", "150000smp input=-6" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto rendered = AudioFiles::read (output);
        const float passedThrough = rendered.samples.getSample (0, 10000);

        auto expected = before;
        expected.insert (expected.end(), c.expectedSpans.begin(), c.expectedSpans.end());
        EXPECT_EQ (spansOtherThan (passedThrough, rendered.samples), expected) << c.tempoChange;
    }
}

TEST_F (RenderToolTest, BadInputGivesOneLineNonZeroExitAndNoFile)
{
    const auto input = writeInput ("short.wav", constant (0.25f, 22050));
    juce::AudioBuffer<float> threeChannelAudio (3, 100);
    threeChannelAudio.clear();
    const auto threeChannels = writeInput ("three.wav", threeChannelAudio);
    const auto notAudio = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("not audio"));
    const auto fakeBundle = folder.getChildFile ("Fake.vst3");
    ASSERT_TRUE (fakeBundle.getChildFile ("Contents/x86_64-linux/Fake.so").create());
    const auto schedule = folder.getChildFile ("changes.txt");
    ASSERT_TRUE (schedule.replaceWithText ("# a comment\n0.1s mix=50\n0.25x mix=50\n"));

    const auto laterSchedule = folder.getChildFile ("later.txt");
    ASSERT_TRUE (laterSchedule.replaceWithText ("0.2s mix=40\n"));
    const auto device = folder.getChildFile ("device.txt");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, false));
    const auto cut = writeInput ("cut.wav", constant (0.25f, 22050));
    ASSERT_EQ (::truncate (cut.getFullPathName().toRawUTF8(), cut.getSize() / 2), 0);

    const auto outputFolder = folder.getChildFile ("out");
    const auto output = outputFolder.getChildFile ("bad.wav");
    const auto plot = outputFolder.getChildFile ("bad.png");
    const auto bundle = juce::String (SPINDREL_VST3_BUNDLE);
    const auto in = input.getFullPathName();

    struct Case
    {
        juce::StringArray arguments;
        juce::String message;
    };

    const Case cases[] {
        { { in, "--plugin", folder.getChildFile ("Missing.vst3").getFullPathName() }, "no plug-in bundle at" },
        { { in, "--plugin", fakeBundle.getFullPathName() }, "not a loadable VST3 bundle" },
        { { folder.getChildFile ("missing.wav").getFullPathName(), "--plugin", bundle }, "missing.wav: no such file" },
        { { notAudio.getFullPathName(), "--plugin", bundle }, "notes.wav: not a readable WAV, AIFF or FLAC file" },
        { { threeChannels.getFullPathName(), "--plugin", bundle }, "three.wav has 3 channels; Spindrel takes mono or stereo" },
        { { in, "--plugin", bundle, "--param", "wobble=3" }, "unknown parameter 'wobble' (parameters: on, speed, refresh, depth, shape, offset, slice, input, mix, output)" },
        { { in, "--plugin", bundle, "--param", "mix=150" }, "mix=150 is out of range: mix takes 0 to 100" },
        { { in, "--plugin", bundle, "--param", "input=-24.5" }, "input=-24.5 is out of range: input takes -24 to 24" },
        { { in, "--plugin", bundle, "--param", "depth=lots" }, "depth=lots: not a number; depth takes 0 to 100" },
        { { in, "--plugin", bundle, "--param", "on=maybe" }, "on=maybe: on takes on, off, 1 or 0" },
        { { in, "--plugin", bundle, "--param", "speed=1/3" },
          "speed=1/3: unknown note division; valid: 1/64 T, 1/64, 1/64 D, 1/32 T, 1/32, 1/32 D, 1/16 T, 1/16, 1/16 D, "
          "1/8 T, 1/8, 1/8 D, 1/4 T, 1/4, 1/4 D, 1/2 T, 1/2, 1/2 D, 1 BAR, 2 BARS" },
        { { in, "--plugin", bundle, "--schedule", schedule.getFullPathName() },
          "changes.txt line 3 (\"0.25x mix=50\"): the time must be like 2.5s, 250ms or 110250smp" },
        { { in, "--plugin", bundle, "--at", "0.1s wobble" }, "--at (\"0.1s wobble\"): the change must be stop, play, bpm N or ID=VALUE" },
        { { in, "--plugin", bundle, "--at", "0.1s refresh=3 BARS" }, "--at (\"0.1s refresh=3 BARS\"): refresh=3 BARS: unknown note division" },
        { { in, "--plugin", bundle, "--at", "0.1s bpm 0" }, "--at (\"0.1s bpm 0\"): tempo '0' must be a number of beats per minute from 1 to 999" },
        { { in, "--plugin", bundle, "--at", "2s stop" }, "--at (\"2s stop\"): 2s is past the end of the audio (0.50 s)" },
        { { in, "--plugin", bundle, "--block", "0" }, "--block takes a whole number from 1 to 65536, not '0'" },
        { { in, "--plugin", bundle, "--param", juce::String::fromUTF8 ("input=−6") },
          juce::String::fromUTF8 ("input=−6: not a number; input takes -24 to 24") },
        // Every schedule counts, not just the last one given.
        { { in, "--plugin", bundle, "--schedule", schedule.getFullPathName(), "--schedule", laterSchedule.getFullPathName() },
          "changes.txt line 3" },
        { { in, "--plugin", bundle, "--schedule", folder.getFullPathName() },
          "cannot read schedule " + folder.getFullPathName() + ": it is a directory" },
        { { in, "--plugin", bundle, "--schedule", device.getFullPathName() },
          "cannot read schedule " + device.getFullPathName() + ": it is a character device, not a regular file" },
        // Options are all checked before the input is read through.
        { { cut.getFullPathName(), "--plugin", bundle, "--param", "wobble=3" }, "unknown parameter 'wobble'" },
    };

    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        arguments.addArray ({ "-o", output.getFullPathName(), "--plot", plot.getFullPathName() });
        expectRefusal (arguments, c.message);
    }
}

// However a render is stopped part way (Ctrl-C, Ctrl-\\, kill, a closed terminal or pipe, a timer,
// even SIGKILL where the file system has nameless files) it leaves the folder as it was: no
// unfinished file, no folder made for the output; and it ends as the signal ends a program.
TEST_F (RenderToolTest, InterruptedRenderLeavesNothing)
{
    const auto output = folder.getChildFile ("new/sub/long.wav").getFullPathName();
    const juce::StringArray arguments { "--plugin", SPINDREL_VST3_BUNDLE, "--bars", "150", "-o", output };
    const std::vector<juce::String> withoutNamelessFiles { "LD_PRELOAD=" SPINDREL_NO_NAMELESS_FILES,
                                                           "ASAN_OPTIONS=" + juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {})
                                                               + ":verify_asan_link_order=0" };
    const auto before = contents();

    for (const bool nameless : { true, false })
    {
        for (const int signalNumber : { SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGUSR1, SIGALRM, SIGPIPE, SIGKILL })
        {
            // Only a file without a name can outlive SIGKILL.
            if (signalNumber == SIGKILL && ! nameless)
                continue;

            const auto what = juce::String (nameless ? "nameless, " : "named, ") + juce::String (strsignal (signalNumber));
            RunningTool tool (arguments, { {}, nameless ? std::vector<juce::String>() : withoutNamelessFiles, false, {} });
            EXPECT_TRUE (tool.waitUntilWritingIn (folder)) << what;
            tool.signal (signalNumber);
            const auto status = tool.waitForEnd();

            EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signalNumber) << what << ": status " << status;
            EXPECT_EQ (changesSince (before), "") << what;
        }
    }
}

// A signal that was ignored when the renderer started stays ignored (nohup ... &), and a long
// render whose stderr nobody reads any more (2>&1 | head) still finishes: progress is shown on
// a terminal only.
TEST_F (RenderToolTest, IgnoredHangupAndUnreadStderrDoNotStopARender)
{
    const auto output = folder.getChildFile ("long.wav");
    const juce::StringArray arguments { "--plugin", SPINDREL_VST3_BUNDLE, "--bars", "150", "-o", output.getFullPathName() };

    {
        RunningTool tool (arguments, { startingAfter ("trap '' HUP"), {}, false, {} });
        EXPECT_TRUE (tool.waitUntilWritingIn (folder));
        tool.signal (SIGHUP);
        const auto status = tool.waitForEnd();
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "status " << status;
        EXPECT_TRUE (output.deleteFile());
    }

    {
        RunningTool tool (arguments, { {}, {}, true, {} });
        const auto status = tool.waitForEnd();
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "status " << status;
        EXPECT_EQ (AudioFiles::read (output).samples.getNumSamples(), TestLoop::lengthInSamples (120.0, sampleRate, 150));
    }
}

#include "AudioFiles.h"
#include "RenderToolFixture.h"
#include "TestLoop.h"

#include <juce_graphics/juce_graphics.h>

#include <unistd.h>

using RenderCommandLineTest = RenderToolFixture;

namespace
{
juce::String path (const juce::File& file) { return file.getFullPathName(); }
} // namespace

// Each output that would destroy a file, misname what it holds or cannot be written, and each
// argument that used to mislead, is refused before anything is written, whichever path names
// the file.
TEST_F (RenderCommandLineTest, CommandLinesThatWouldHarmOrMisleadAreRefused)
{
    const auto input = writeInput ("in.wav", constant (0.25f, 22050));
    const auto schedule = folder.getChildFile ("changes.txt");
    ASSERT_TRUE (schedule.replaceWithText ("0.1s mix=50\n"));
    const auto emptyFolder = folder.getChildFile ("empty");
    ASSERT_TRUE (emptyFolder.createDirectory());

    // Other paths to the input: a link to it, a hard link, and its name through a linked folder.
    const auto link = folder.getChildFile ("link.wav");
    ASSERT_TRUE (input.createSymbolicLink (link, false));
    const auto hardLink = folder.getChildFile ("hard.wav");
    ASSERT_EQ (::link (path (input).toRawUTF8(), path (hardLink).toRawUTF8()), 0);
    const auto linkedFolder = folder.getChildFile ("alias");
    ASSERT_TRUE (folder.createSymbolicLink (linkedFolder, false));

    const auto in = path (input);
    const auto out = path (folder.getChildFile ("out.wav"));

    struct Case
    {
        juce::StringArray arguments;
        juce::String message;
    };

    const Case cases[] {
        { { in, "-o", in }, "-o " + in + " would overwrite the input " + in + "; choose another name" },
        { { in, "-o", path (link) }, "-o " + path (link) + " would overwrite the input " + in },
        { { in, "-o", path (hardLink) }, "-o " + path (hardLink) + " would overwrite the input " + in },
        { { in, "-o", path (linkedFolder.getChildFile ("in.wav")) }, "would overwrite the input " + in },
        { { in, "-o", out, "--plot", in }, "--plot " + in + " would overwrite the input " + in },
        { { in, "-o", out, "--plot", out }, "--plot " + out + " would overwrite the -o file " + out },
        { { in, "--schedule", path (schedule), "-o", path (schedule) }, "would overwrite the --schedule file " + path (schedule) },
        { { in, "-o", path (emptyFolder) }, "-o " + path (emptyFolder) + " is a directory; -o takes a file name ending in .wav" },
        { { in, "-o", out, "--plot", path (emptyFolder) }, "is a directory; --plot takes a file name ending in .png" },
        { { in, "-o", path (folder.getChildFile ("out.flac")) }, "out.flac: the output is a 32-bit float WAV, so its name must end in .wav" },
        { { in, "-o", out, "--plot", path (folder.getChildFile ("plot.jpg")) }, "plot.jpg: the plot is a PNG image, so its name must end in .png" },
        { { in, "-o", out, "--spectrogram" }, "--spectrogram adds to the plot: give --plot FILE.png as well" },
        { { in, "--plot", "-o", out }, "--plot needs a file name" },
        { { in, "-o", "" }, "-o needs a file name" },
        { { path (emptyFolder), "-o", out }, "cannot read audio file " + path (emptyFolder) + ": it is a directory" },
        { { in, "-o", in + "/out.wav" }, "cannot write " + in + "/out.wav: " + in + " is a file, not a folder" },
        // No one, not even the superuser, creates files in /proc.
        { { in, "-o", "/proc/spindrel-render/out.wav" }, "cannot write /proc/spindrel-render/out.wav: no file can be created in /proc" },
    };

    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        arguments.addArray ({ "--plugin", SPINDREL_VST3_BUNDLE });
        expectRefusal (arguments, c.message);
    }
}

// JUCE's readers pad a cut-off file with silence up to the length its header announces.
TEST_F (RenderCommandLineTest, TruncatedInputIsRefused)
{
    const auto audio = TestLoop::create (120.0, sampleRate, 2);
    const auto announced = audio.getNumSamples();

    struct Case
    {
        const char* fileName;
        int bitsPerSample;
        int samplesKept; // of a WAV or AIFF, whose data ends the file; a FLAC is cut in half
    };

    const Case cases[] {
        { "cut.wav", 32, 12000 },
        { "header-only.wav", 32, 0 },
        { "one-short.wav", 32, announced - 1 },
        { "cut.aiff", 24, announced / 3 },
        { "cut.flac", 16, -1 },
    };

    for (const auto& c : cases)
    {
        const auto input = writeInput (c.fileName, audio, sampleRate, c.bitsPerSample);
        const auto size = input.getSize();
        const auto bytesPerSample = audio.getNumChannels() * c.bitsPerSample / 8;
        const auto dataStart = size - (juce::int64) announced * bytesPerSample;

        // Part of one more sample stays, as a cut rarely falls between samples.
        const auto cutSize = c.samplesKept < 0 ? size / 2 : dataStart + (juce::int64) c.samplesKept * bytesPerSample + 1;
        ASSERT_EQ (::truncate (path (input).toRawUTF8(), cutSize), 0);

        const auto held = c.samplesKept < 0 ? juce::String() : " " + juce::String (c.samplesKept);
        const auto errors = expectRefusal ({ path (input), "-o", path (folder.getChildFile ("out.wav")), "--plugin", SPINDREL_VST3_BUNDLE },
                                           path (input) + " is truncated: it holds" + held);
        EXPECT_TRUE (errors.contains (" of " + juce::String (announced) + " samples")) << errors;
        input.deleteFile();
    }
}

// What the checks must let through: names in any case, an output replacing an older file, a plot
// in folders still to be made, and an input whose file goes on past its audio (as some editors
// leave it).
TEST_F (RenderCommandLineTest, OutputsThatHarmNothingAreWritten)
{
    const auto input = writeInput ("in.wav", constant (0.25f, 22050));
    const juce::MemoryBlock trailing (1000, true);
    ASSERT_TRUE (input.appendData (trailing.getData(), trailing.getSize()));

    const auto output = folder.getChildFile ("OUT.WAV");
    ASSERT_TRUE (output.replaceWithText ("an older render"));
    const auto plot = folder.getChildFile ("plots/new/PLOT.PNG");

    const auto run = runTool ({ path (input), "-o", path (output), "--plot", path (plot), "--spectrogram", "--plugin", SPINDREL_VST3_BUNDLE });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    EXPECT_EQ (AudioFiles::read (output).samples.getNumSamples(), 22050);
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (plot).isValid());
}

// A disk that fills while the files are written: the renderer names the file it could not write
// and leaves nothing behind, also when only the last bytes, still waiting in a buffer when the
// audio ends, fail to reach the disk.
TEST_F (RenderCommandLineTest, AFullDiskIsReportedAndLeavesNothing)
{
    // The long input is one 65536-sample stretch and a 1000-sample tail: 512.1 KiB of output
    // before the tail, 519.9 KiB in all. The short one makes a 7.9 KiB WAV and a 17 KiB plot.
    const auto longInput = path (writeInput ("long.wav", constant (0.25f, 66536)));
    const auto shortInput = path (writeInput ("short.wav", constant (0.25f, 1000)));
    const auto out = path (folder.getChildFile ("out.wav"));
    const auto plot = path (folder.getChildFile ("plot.png"));

    struct Case
    {
        juce::StringArray arguments;
        int fileSizeLimitKiB;
        juce::String message;
    };

    const Case cases[] = {
        { { longInput, "-o", out }, 256, "cannot write " + out },
        { { longInput, "-o", out }, 516, "cannot write " + out + ": only 528384 of 532392 bytes reached the disk" },
        { { shortInput, "-o", out, "--plot", plot }, 12, "cannot write " + plot },
    };

    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        arguments.addArray ({ "--plugin", SPINDREL_VST3_BUNDLE });
        expectRefusal (arguments, c.message, c.fileSizeLimitKiB);
    }
}

#include "AudioFiles.h"
#include "RenderToolFixture.h"
#include "TestLoop.h"

#include <juce_graphics/juce_graphics.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using RenderCommandLineTest = RenderToolFixture;

namespace
{
juce::String path (const juce::File& file) { return file.getFullPathName(); }

// Text as this file spells it: UTF-8, which juce::String's char constructor would take for Latin-1.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

mode_t permissionsOf (const juce::File& file)
{
    struct stat info {};
    EXPECT_EQ (::stat (path (file).toRawUTF8(), &info), 0) << path (file);
    return info.st_mode & 07777;
}

void changeOwner (const juce::File& file, int user)
{
    EXPECT_EQ (::chown (path (file).toRawUTF8(), (uid_t) user, (gid_t) user), 0) << path (file);
}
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
        { { in, "-o", path (folder.getChildFile ("new/" + juce::String::repeatedString ("n", 252) + ".wav")) },
          "the name " + juce::String::repeatedString ("n", 252) + ".wav is 256 bytes long, and names in " + path (folder) + " take at most 255" },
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
// and the system's reason, and leaves nothing behind, not even the folders it would have made.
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

    const auto inNewFolders = path (folder.getChildFile ("new/sub/out.wav"));
    const Case cases[] = {
        { { longInput, "-o", out }, 256, "cannot write " + out + ": file too large" },
        { { longInput, "-o", inNewFolders }, 516, "cannot write " + inNewFolders + ": file too large" },
        { { shortInput, "-o", out, "--plot", plot }, 12, "cannot write " + plot + ": file too large" },
    };

    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        arguments.addArray ({ "--plugin", SPINDREL_VST3_BUNDLE });
        expectRefusal (arguments, c.message, withFileSizeLimit (c.fileSizeLimitKiB));
    }

    // A file system that is really full, where the superuser may make one.
    const auto small = folder.getChildFile ("small");
    ASSERT_TRUE (small.createDirectory());

    if (::mount ("tmpfs", path (small).toRawUTF8(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";

    const auto onSmall = path (small.getChildFile ("out.wav"));
    expectRefusal ({ longInput, "-o", onSmall, "--plugin", SPINDREL_VST3_BUNDLE }, "cannot write " + onSmall + ": no space left on device");
    EXPECT_EQ (::umount (path (small).toRawUTF8()), 0);
}

// Names are taken as typed: in UTF-8 (a name JUCE would read as Latin-1 names another file, which
// must stay as it is), up to the longest the file system takes, and after -- even when they look
// like options. A replaced output keeps its permissions, and a tab separates a change's fields.
TEST_F (RenderCommandLineTest, NamesAreTakenAsTyped)
{
    const auto garbled = folder.getChildFile (utf8 ("Ã©.wav"));
    ASSERT_TRUE (garbled.replaceWithText ("another file"));
    const auto schedule = folder.getChildFile (utf8 ("Änderungen.txt"));
    ASSERT_TRUE (schedule.replaceWithText ("0.1s\tmix=50\n"));

    struct Case
    {
        juce::String input, output, plot;
        juce::StringArray options;
    };

    const Case cases[] {
        { utf8 ("café.wav"), utf8 ("Müsik/out.wav"), utf8 ("🎧 plots/plot.png"),
          { "--schedule", schedule.getFileName(), "--at", "0.2s\tbpm\t90" } },
        { utf8 ("-début.wav"), utf8 ("é.wav"), {}, { "--" } },
        { "in.wav", juce::String::repeatedString ("n", 251) + ".wav", {}, {} },
    };

    const auto existing = folder.getChildFile (cases[0].output);
    ASSERT_TRUE (existing.create());
    ASSERT_EQ (::chmod (path (existing).toRawUTF8(), 0640), 0);

    for (const auto& c : cases)
    {
        writeInput (c.input, constant (0.25f, 22050));
        auto arguments = juce::StringArray { "--plugin", SPINDREL_VST3_BUNDLE, "-o", c.output };

        if (c.plot.isNotEmpty())
            arguments.addArray ({ "--plot", c.plot });

        arguments.addArray (c.options);
        arguments.add (c.input);
        const auto run = runTool (arguments, startingAfter ("cd " + path (folder).quoted ('\'')));
        ASSERT_EQ (run.exitCode, 0) << c.output << ": " << run.output;

        EXPECT_EQ (AudioFiles::read (folder.getChildFile (c.output)).samples.getNumSamples(), 22050) << c.output;
        EXPECT_TRUE (c.plot.isEmpty() || juce::ImageFileFormat::loadFrom (folder.getChildFile (c.plot)).isValid()) << c.plot;
    }

    EXPECT_EQ (garbled.loadFileAsString(), "another file");
    EXPECT_EQ (permissionsOf (existing), 0640);
}

// NaN and infinite input samples go to the plug-in as they come (it has its own way with them),
// and the user hears how many there were and where the first one was.
TEST_F (RenderCommandLineTest, NonFiniteInputIsReported)
{
    auto audio = constant (0.25f, 22050);
    audio.setSample (1, 1000, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (0, 2000, std::numeric_limits<float>::infinity());
    audio.setSample (0, 3000, -std::numeric_limits<float>::infinity());
    const auto input = writeInput ("odd.wav", audio);

    const auto run = runTool ({ path (input), "-o", path (folder.getChildFile ("out.wav")), "--plugin", SPINDREL_VST3_BUNDLE });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains (path (input) + " holds 3 samples that are not a number or infinite, the first at sample 1000 (0.023 s) of channel 2"))
        << run.output;
}

// In a sticky folder such as /tmp only a file's owner may replace it. A target that belongs to
// another user is refused before the render; one that comes to belong to another user while the
// render runs fails the last step, and the output already moved into place is put back.
TEST_F (RenderCommandLineTest, TargetsThatCannotBeReplacedChangeNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser, to act as two other users";

    const auto input = path (writeInput ("in.wav", constant (0.25f, 22050)));
    const auto shared = folder.getChildFile ("shared");
    ASSERT_TRUE (shared.createDirectory());
    ASSERT_EQ (::chmod (path (shared).toRawUTF8(), 01777), 0);
    const auto out = shared.getChildFile ("out.wav");
    const auto plot = shared.getChildFile ("plot.png");

    for (const auto& file : { out, plot })
    {
        ASSERT_TRUE (file.replaceWithText ("an older file"));
        changeOwner (file, otherUser);
    }

    changeOwner (plot, thirdUser);
    expectRefusal ({ input, "-o", path (out), "--plot", path (plot), "--plugin", SPINDREL_VST3_BUNDLE },
                   "cannot write " + path (plot) + ": it belongs to another user, in the sticky folder " + path (shared)
                       + ", so it cannot be replaced (operation not permitted)",
                   asUser (otherUser));

    changeOwner (plot, otherUser);
    const auto before = contents();
    const auto errors = juce::File::createTempFile ("stderr");
    RunningTool tool ({ "--bars", "150", "-o", path (out), "--plot", path (plot), "--plugin", SPINDREL_VST3_BUNDLE },
                      { asUser (otherUser), {}, false, errors });
    ASSERT_TRUE (tool.waitUntilWritingIn (shared));
    changeOwner (plot, thirdUser);
    const auto status = tool.waitForEnd();

    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 1) << "status " << status;
    EXPECT_EQ (errors.loadFileAsString().trim(), "spindrel-render: cannot move " + path (plot)
                                                     + " into place: operation not permitted; no file was changed");
    EXPECT_EQ (changesSince (before), "");
    errors.deleteFile();
}

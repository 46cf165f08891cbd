/*
 * Runs the skin generator as a child process and compares its output with the committed skins in
 * the resources folder. Two runs, each into a freshly made folder, must each give images of the
 * committed size with no differing pixel, and the generator's --check mode must accept the
 * committed pair. The resources folder, the output folder and the generator come from SPINDREL_
 * macros.
 */
#include "ProgramRun.h"
#include "SkinComparison.h"

#include <gtest/gtest.h>

#include <vector>

// The committed skins are what tools/skin-generator draws from the editor's own control bounds:
// redrawn into the build tree they decode to the very same pixels, run after run.
namespace
{
const juce::File resources { SPINDREL_RESOURCES };
const juce::File redrawn { SPINDREL_REDRAWN_SKINS };
// Order matters: the index pairs each drawn file with its committed image, and --check receives
// the on skin first, then the off skin.
const juce::StringArray skinNames { "Spindrel Skin On.png", "Spindrel Skin Off.png" };

ProgramRun runGenerator (const juce::StringArray& arguments)
{
    juce::StringArray command { SPINDREL_SKIN_GENERATOR };
    command.addArray (arguments);
    return runProgram (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
}
} // namespace

TEST (SkinGenerator, RedrawsTheCommittedSkinsPixelForPixelOnEveryRun)
{
    std::vector<juce::Image> committedSkins;

    for (const auto& name : skinNames)
        committedSkins.push_back (juce::ImageFileFormat::loadFrom (resources.getChildFile (name)));

    // Two runs, so output that changes from one run to the next fails even when one run matches.
    for (int runNumber = 1; runNumber <= 2; ++runNumber)
    {
        SCOPED_TRACE ("run " + juce::String (runNumber));
        // Named beyond ASCII, as a user's folder may be.
        const auto folder = redrawn.getChildFile (juce::String::fromUTF8 ("Durchlauf-") + juce::String (runNumber) + juce::String::fromUTF8 ("-ü✓"));
        // Emptying the folder first keeps a previous run's files from passing for new output; an
        // ASSERT ends this test if the folder cannot be made.
        ASSERT_TRUE (folder.deleteRecursively() && folder.createDirectory());

        // The generator takes the font file first, then the folder to write into.
        const auto run = runGenerator ({ resources.getChildFile ("DMSans-Regular.ttf").getFullPathName(), folder.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        for (int skin = 0; skin < skinNames.size(); ++skin)
        {
            const auto& name = skinNames[skin];
            SCOPED_TRACE (name);
            const auto& committed = committedSkins[(size_t) skin];
            const auto drawn = juce::ImageFileFormat::loadFrom (folder.getChildFile (name));
            ASSERT_TRUE (committed.isValid() && drawn.isValid());
            EXPECT_EQ (drawn.getBounds(), committed.getBounds());

            const auto difference = exactDifference (drawn, committed);
            // A nonzero count is reported with the area it spans and the largest difference.
            EXPECT_EQ (difference.pixels, 0) << "differing in " << difference.area.toString() << " by up to "
                                             << difference.largest << "; redraw with scripts/make-skins.sh";
        }
    }
}

TEST (SkinGenerator, PassesTheCommittedSkins)
{
    const auto run = runGenerator ({ "--check", resources.getChildFile (skinNames[0]).getFullPathName(),
                                     resources.getChildFile (skinNames[1]).getFullPathName() });
    EXPECT_EQ (run.exitCode, 0) << run.output;
}

#include "ModuleChecks.h"
#include "RenderScenario.h"
#include "WindowsTestEnvironment.h"

namespace
{
std::vector<float> valuesOf (HostedPlugin& hosted)
{
    std::vector<float> values;
    for (auto* parameter : hosted.plugin().getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// Output of the Linux module for the same scenario, written by spindrel-host-check.
juce::AudioBuffer<float> linuxOutput (const RenderScenario& scenario)
{
    juce::MemoryBlock data;
    const auto file = fileFromEnvironment ("SPINDREL_LINUX_OUTPUT").getChildFile (scenario.name + ".raw");
    EXPECT_TRUE (file.loadFileAsData (data)) << file.getFullPathName();

    juce::AudioBuffer<float> output;
    EXPECT_TRUE (renderFromRawSamples (data, scenario, output)) << file.getFullPathName();
    return output;
}

juce::MemoryBlock linuxState (const RenderScenario& scenario)
{
    juce::MemoryBlock state;
    const auto file = fileFromEnvironment ("SPINDREL_LINUX_OUTPUT").getChildFile (scenario.name + ".state");
    EXPECT_TRUE (file.loadFileAsData (state)) << file.getFullPathName();
    return state;
}

// Blocks in which the scenario has the host's transport stopped.
std::vector<bool> stoppedBlocks (const RenderScenario& scenario)
{
    std::vector<bool> stopped ((size_t) scenario.numBlocks);
    bool playing = true;
    for (int block = 0; block < scenario.numBlocks; ++block)
    {
        for (const auto& change : scenario.changes)
            if (change.block == block && change.playing)
                playing = *change.playing;
        stopped[(size_t) block] = ! playing;
    }
    return stopped;
}
} // namespace

TEST (WindowsModule, DescribesTheEffectAsTheLinuxModuleDoes)
{
    auto hosted = loadWindowsModule();
    ASSERT_NE (hosted, nullptr);
    expectSpindrelDescription (*hosted);
}

TEST (WindowsModule, BundlesAModuleInfoThatListsTheFactorysClasses)
{
    expectModuleInfoAsTheFactoryReports (fileFromEnvironment ("SPINDREL_WINDOWS_MODULE"));
}

TEST (WindowsModule, ListsTenParametersWithTheirTextsThenTheWrappersBypass)
{
    auto hosted = loadWindowsModule();
    ASSERT_NE (hosted, nullptr);
    expectSpindrelParameters (*hosted);
}

// The same input, settings, tempo and transport through the Windows and the Linux module.
// MinGW's tanhf differs from glibc's by up to 2 units in the last place (measured over -8 to 8),
// and its powf by 1 for a few decibel values; everything else is the same arithmetic. The
// saturated wet sample (below 1, so 2 units are at most 2^-23) reaches the output through
// crossfades and the mix (weights up to 1), the output gain (0 dB or less here) with its trim
// of -3 dB, and the soft clip (slope up to 1.5): at most 1.3e-7 plus the rounding of the last
// few steps, well inside 2^-21. While the transport is stopped no tanhf runs: bit for bit.
TEST (WindowsModule, PlaysAsTheLinuxModuleDoes)
{
    constexpr float tolerance = 1.0f / (1 << 21);

    for (const auto& scenario : renderScenarios())
    {
        auto hosted = loadWindowsModule (scenario.sampleRate, scenario.blockSize);
        ASSERT_NE (hosted, nullptr);
        ASSERT_TRUE (hosted->prepare (scenario.channels, scenario.sampleRate, scenario.blockSize));

        const auto windows = renderScenario (hosted->plugin(), hosted->playHead, scenario);
        const auto fromLinux = linuxOutput (scenario);
        const auto stopped = stoppedBlocks (scenario);

        int differing = 0;
        int differingWhileStopped = 0;
        float largest = 0.0f;
        for (int c = 0; c < scenario.channels; ++c)
        {
            for (int i = 0; i < windows.getNumSamples(); ++i)
            {
                const float difference = std::abs (windows.getSample (c, i) - fromLinux.getSample (c, i));
                differing += difference != 0.0f;
                differingWhileStopped += difference != 0.0f && stopped[(size_t) (i / scenario.blockSize)];
                largest = std::max (largest, difference);
            }
        }

        std::printf ("%s: %d of %d samples differ from the Linux module's, largest difference %g\n",
                     scenario.name.toRawUTF8(), differing, scenario.channels * windows.getNumSamples(), (double) largest);
        EXPECT_LE (largest, tolerance) << scenario.name;
        EXPECT_EQ (differingWhileStopped, 0) << scenario.name;
        EXPECT_GT (windows.getMagnitude (0, windows.getNumSamples()), 0.1f) << scenario.name;
    }
}

// A project saved on either system opens on Windows with the same settings. The host keeps the
// normalised values it set, which may differ in the last bit from those the plug-in reports
// after a restore (0.6 set for "Input" is 4.8 dB, read back as 0.59999996), so values are
// compared within that, and the restored state byte for byte.
TEST (WindowsModule, StateRestoresIntoAFreshInstanceAndMatchesTheLinuxModules)
{
    for (const auto& scenario : renderScenarios())
    {
        auto source = loadWindowsModule (scenario.sampleRate, scenario.blockSize);
        ASSERT_NE (source, nullptr);
        ASSERT_TRUE (source->prepare (scenario.channels, scenario.sampleRate, scenario.blockSize));
        renderScenario (source->plugin(), source->playHead, scenario);

        juce::MemoryBlock state;
        source->plugin().getStateInformation (state);
        EXPECT_EQ (state, linuxState (scenario)) << scenario.name;

        for (const auto& [origin, saved] : { std::pair { "Windows", state }, std::pair { "Linux", linuxState (scenario) } })
        {
            SCOPED_TRACE (scenario.name + ", state saved on " + origin);
            auto destination = loadWindowsModule();
            ASSERT_NE (destination, nullptr);
            destination->plugin().setStateInformation (saved.getData(), (int) saved.getSize());

            const auto expected = valuesOf (*source);
            const auto restored = valuesOf (*destination);
            ASSERT_EQ (restored.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_NEAR (restored[i], expected[i], 1.0e-7f) << source->plugin().getParameters()[(int) i]->getName (100);

            juce::MemoryBlock restoredState;
            destination->plugin().getStateInformation (restoredState);
            EXPECT_EQ (restoredState, saved);
        }
    }
}

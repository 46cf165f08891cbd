/*
 * Loads the built VST3 bundle through JUCE's VST3 hosting and checks what a DAW would see: the
 * plug-in's description, the module info bundled beside the library, the parameter list, the bus
 * layouts it accepts, and its audio. For audio, each render scenario is played through the loaded
 * module and also through a reference renderer run as a separate program, and the two outputs must
 * match bit for bit.
 */
#include "ModuleChecks.h"
#include "ProgramRun.h"
#include "RenderScenario.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Path of the reference rendering program, passed in by the build.
const juce::File referenceRenderer { SPINDREL_REFERENCE_RENDER };

// The same scenario rendered by the plug-in's own code in a separate process.
juce::AudioBuffer<float> referenceRender (const RenderScenario& scenario)
{
    // The child program is given the scenario name and this temporary file, and its raw samples
    // are read back from that file.
    const auto file = juce::File::createTempFile (".raw");
    const auto run = runProgram ({ referenceRenderer.getFullPathName(), scenario.name, file.getFullPathName() },
                                 juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr, 120000);
    // EXPECT rather than ASSERT, because ASSERT only works in functions returning void; on
    // failure, the child's captured output is printed.
    EXPECT_EQ (run.exitCode, 0) << run.output;

    juce::MemoryBlock data;
    file.loadFileAsData (data);
    // The file is removed as soon as it is read, whether or not the child succeeded.
    file.deleteFile();

    juce::AudioBuffer<float> output;
    EXPECT_TRUE (renderFromRawSamples (data, scenario, output)) << data.getSize() << " bytes";
    return output;
}
} // namespace

TEST (HostedModule, DescribesTheEffectToTheHost)
{
    auto hosted = loadBuiltBundle();
    ASSERT_NE (hosted, nullptr);
    expectSpindrelDescription (*hosted);
}

TEST (HostedModule, BundlesAModuleInfoThatListsTheFactorysClasses)
{
    // In a Linux VST3 bundle, the library lives under Contents/x86_64-linux and shares the
    // bundle's name.
    const juce::File bundle { SPINDREL_VST3_BUNDLE };
    expectModuleInfoAsTheFactoryReports (bundle.getChildFile ("Contents/x86_64-linux")
                                             .getChildFile (bundle.getFileNameWithoutExtension() + ".so"));
}

TEST (HostedModule, ListsTenParametersWithTheirTextsThenTheWrappersBypass)
{
    auto hosted = loadBuiltBundle();
    ASSERT_NE (hosted, nullptr);
    expectSpindrelParameters (*hosted);
}

TEST (HostedModule, AcceptsMatchingMonoAndStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in; Set out; bool accepted; };
    for (const auto& c : { Case { Set::mono(), Set::mono(), true }, Case { Set::stereo(), Set::stereo(), true },
                           Case { Set::mono(), Set::stereo(), false }, Case { Set::stereo(), Set::mono(), false },
                           Case { Set::create5point1(), Set::create5point1(), false } })
    {
        // A new instance per case, so no earlier layout check can affect a later one.
        auto hosted = loadBuiltBundle();
        ASSERT_NE (hosted, nullptr);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // Only matching mono or stereo pairs must be accepted; mismatched pairs and a matching 5.1
        // pair must be refused.
        EXPECT_EQ (hosted->plugin().checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

// The module a DAW loads plays exactly what the plug-in's own code computes.
TEST (HostedModule, OutputEqualsTheInProcessProcessorSampleForSample)
{
    for (const auto& scenario : renderScenarios())
    {
        auto hosted = loadBuiltBundle (scenario.sampleRate, scenario.blockSize);
        ASSERT_NE (hosted, nullptr);
        ASSERT_TRUE (hosted->prepare (scenario.channels, scenario.sampleRate, scenario.blockSize));

        const auto fromModule = renderScenario (hosted->plugin(), hosted->playHead, scenario);
        const auto expected = referenceRender (scenario);

        int differing = 0;
        // Samples are compared with !=, so any difference, however small, counts.
        for (int c = 0; c < scenario.channels; ++c)
            for (int i = 0; i < fromModule.getNumSamples(); ++i)
                differing += fromModule.getSample (c, i) != expected.getSample (c, i);

        EXPECT_EQ (differing, 0) << scenario.name;
        // The magnitude check rules out both renders agreeing only because both are silent.
        EXPECT_GT (fromModule.getMagnitude (0, fromModule.getNumSamples()), 0.1f) << scenario.name;
    }
}

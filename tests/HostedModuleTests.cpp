#include "HostedPlugin.h"
#include "RenderScenario.h"

#include <gtest/gtest.h>

namespace
{
const juce::File bundle { SPINDREL_VST3_BUNDLE };
const juce::File referenceRenderer { SPINDREL_REFERENCE_RENDER };

std::unique_ptr<HostedPlugin> loadModule (double sampleRate = 44100.0, int blockSize = 512)
{
    juce::String error;
    auto hosted = HostedPlugin::load (bundle, sampleRate, blockSize, error);
    EXPECT_NE (hosted, nullptr) << error;
    return hosted;
}

// The same scenario rendered by the plug-in's own code in a separate process.
juce::AudioBuffer<float> referenceRender (const RenderScenario& scenario)
{
    const auto file = juce::File::createTempFile (".raw");
    juce::ChildProcess child;
    const bool started = child.start (juce::StringArray { referenceRenderer.getFullPathName(), scenario.name, file.getFullPathName() });
    EXPECT_TRUE (started);
    child.waitForProcessToFinish (120000);
    EXPECT_EQ (child.getExitCode(), 0u) << child.readAllProcessOutput();

    juce::MemoryBlock data;
    file.loadFileAsData (data);
    file.deleteFile();

    const int length = scenario.blockSize * scenario.numBlocks;
    juce::AudioBuffer<float> output (scenario.channels, length);
    EXPECT_EQ (data.getSize(), (size_t) (scenario.channels * length) * sizeof (float));
    if (data.getSize() == (size_t) (scenario.channels * length) * sizeof (float))
        for (int c = 0; c < scenario.channels; ++c)
            std::memcpy (output.getWritePointer (c), static_cast<const float*> (data.getData()) + c * length,
                         (size_t) length * sizeof (float));
    return output;
}
} // namespace

TEST (HostedModule, DescribesTheEffectToTheHost)
{
    auto hosted = loadModule();
    ASSERT_NE (hosted, nullptr);
    const auto description = hosted->plugin().getPluginDescription();
    EXPECT_EQ (description.name, "Spindrel");
    EXPECT_EQ (description.manufacturerName, "Quellmark");
    EXPECT_EQ (description.version, "1.4.0");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_FALSE (hosted->plugin().acceptsMidi());
    EXPECT_TRUE (hosted->plugin().hasEditor());
}

TEST (HostedModule, ListsTenParametersThenTheWrappersBypass)
{
    auto hosted = loadModule();
    ASSERT_NE (hosted, nullptr);
    const auto& parameters = hosted->plugin().getParameters();
    const juce::StringArray names { "On", "Speed", "Refresh", "Depth", "Shape", "Offset", "Slice", "Input", "Mix", "Output", "Bypass" };
    ASSERT_EQ (parameters.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (parameters[i]->getName (100), names[i]);

    // Hosts see normalised values; the texts carry the plain ones.
    struct Case { const char* name; float normalised; const char* text; };
    for (const auto& c : { Case { "Speed", 7.0f / 19.0f, "1/16" }, Case { "Refresh", 1.0f, "2 BARS" },
                           Case { "Mix", 1.0f, "100.00 %" }, Case { "Input", 0.5f, "0 dB" }, Case { "Output", 0.0f, "-24.00 dB" },
                           Case { "Slice", 0.25f, "-50.00 %" }, Case { "Depth", 0.425f, "42.50" } })
    {
        auto* p = hosted->findParameter (c.name);
        ASSERT_NE (p, nullptr) << c.name;
        EXPECT_EQ (p->getText (c.normalised, 100), c.text) << c.name;
    }

    struct Default { const char* name; float normalised; };
    for (const auto& d : { Default { "On", 1.0f }, Default { "Speed", 7.0f / 19.0f }, Default { "Refresh", 16.0f / 19.0f },
                           Default { "Depth", 1.0f }, Default { "Shape", 0.5f }, Default { "Offset", 0.0f },
                           Default { "Slice", 0.5f }, Default { "Input", 0.5f }, Default { "Mix", 1.0f }, Default { "Output", 0.5f } })
        EXPECT_NEAR (hosted->findParameter (d.name)->getValue(), d.normalised, 1.0e-6f) << d.name;
}

TEST (HostedModule, AcceptsMatchingMonoAndStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in; Set out; bool accepted; };
    for (const auto& c : { Case { Set::mono(), Set::mono(), true }, Case { Set::stereo(), Set::stereo(), true },
                           Case { Set::mono(), Set::stereo(), false }, Case { Set::stereo(), Set::mono(), false },
                           Case { Set::create5point1(), Set::create5point1(), false } })
    {
        auto hosted = loadModule();
        ASSERT_NE (hosted, nullptr);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (hosted->plugin().checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

// The module a DAW loads plays exactly what the plug-in's own code computes.
TEST (HostedModule, OutputEqualsTheInProcessProcessorSampleForSample)
{
    for (const auto& scenario : renderScenarios())
    {
        auto hosted = loadModule (scenario.sampleRate, scenario.blockSize);
        ASSERT_NE (hosted, nullptr);
        ASSERT_TRUE (hosted->prepare (scenario.channels, scenario.sampleRate, scenario.blockSize));

        const auto fromModule = renderScenario (hosted->plugin(), hosted->playHead, scenario);
        const auto expected = referenceRender (scenario);

        int differing = 0;
        for (int c = 0; c < scenario.channels; ++c)
            for (int i = 0; i < fromModule.getNumSamples(); ++i)
                differing += fromModule.getSample (c, i) != expected.getSample (c, i);

        EXPECT_EQ (differing, 0) << scenario.name;
        EXPECT_GT (fromModule.getMagnitude (0, fromModule.getNumSamples()), 0.1f) << scenario.name;
    }
}

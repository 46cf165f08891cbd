#include "PluginProcessor.h"
#include "PrepareAsHost.h"
#include "RenderScenario.h"

// Renders one of the fixed scenarios through the plug-in's own code, in process, and writes the
// raw float samples (channel after channel) for the host-level tests to compare against.
int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <scenario> <output.raw>\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    for (const auto& scenario : renderScenarios())
    {
        if (scenario.name != argv[1])
            continue;

        SpindrelAudioProcessor processor;
        ManualPlayHead playHead;
        processor.setPlayHead (&playHead);
        prepareAsHost (processor, scenario.channels, scenario.sampleRate, scenario.blockSize);

        const auto output = renderScenario (processor, playHead, scenario);

        const auto samples = rawSamplesOf (output);
        return juce::File (juce::String (argv[2])).replaceWithData (samples.getData(), samples.getSize()) ? 0 : 1;
    }

    std::fprintf (stderr, "unknown scenario %s\n", argv[1]);
    return 2;
}

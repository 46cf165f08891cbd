#include "CommandLineArguments.h"
#include "HostedPlugin.h"
#include "RenderScenario.h"

// Renders every fixed scenario through a VST3 module loaded as a DAW loads it, and writes each
// output as raw float samples, channel after channel, to <folder>/<scenario>.raw, and the
// plug-in's state at the end of the scenario, as the host saves it, to <folder>/<scenario>.state.
int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <module.vst3> <output folder>\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto arguments = commandLineArguments (argc, argv);
    const auto module = cwd.getChildFile (arguments[0]);
    const auto folder = cwd.getChildFile (arguments[1]);

    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    for (const auto& scenario : renderScenarios())
    {
        juce::String error;
        auto hosted = HostedPlugin::load (module, scenario.sampleRate, scenario.blockSize, error);

        if (hosted == nullptr || ! hosted->prepare (scenario.channels, scenario.sampleRate, scenario.blockSize))
        {
            std::fprintf (stderr, "cannot load %s: %s\n", module.getFullPathName().toRawUTF8(), error.toRawUTF8());
            return 1;
        }

        const auto output = renderScenario (hosted->plugin(), hosted->playHead, scenario);
        auto samples = rawSamplesOf (output);

        juce::MemoryBlock state;
        hosted->plugin().getStateInformation (state);

        for (const auto& [file, data] : { std::pair { folder.getChildFile (scenario.name + ".raw"), &samples },
                                          std::pair { folder.getChildFile (scenario.name + ".state"), &state } })
        {
            if (! file.replaceWithData (data->getData(), data->getSize()))
            {
                std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
                return 1;
            }
        }
    }
    return 0;
}

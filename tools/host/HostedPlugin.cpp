/*
 * Loads a VST3 bundle through JUCE's VST3PluginFormat, creates an instance of the first class it
 * finds, and gives that instance a ManualPlayHead. After prepare, each call to process runs one
 * block and then moves the play head on by that block's length.
 */
#include "HostedPlugin.h"

#include "PrepareAsHost.h"

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, double sampleRate, int blockSize,
                                                  juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no plug-in bundle at " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundle.getFullPathName());

    if (descriptions.isEmpty())
    {
        error = "not a loadable VST3 bundle: " + bundle.getFullPathName();
        return nullptr;
    }

    // Only the first class is instantiated, and when this fails JUCE fills error.
    auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);

    if (instance == nullptr)
        return nullptr;

    return std::unique_ptr<HostedPlugin> (new HostedPlugin (std::move (instance)));
}

HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> loaded)
    : instance (std::move (loaded))
{
    // playHead is declared before instance, so it is destroyed after the plug-in that points at
    // it.
    instance->setPlayHead (&playHead);
}

bool HostedPlugin::prepare (int numChannels, double sampleRate, int blockSize)
{
    return prepareAsHost (*instance, numChannels, sampleRate, blockSize);
}

void HostedPlugin::process (juce::AudioBuffer<float>& block)
{
    midi.clear();
    instance->processBlock (block, midi);
    // This runs after processing, so each block sees the position at its own start.
    playHead.advance (block.getNumSamples());
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& name) const
{
    for (auto* parameter : instance->getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

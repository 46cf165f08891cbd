#pragma once

#include "ManualPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A plug-in loaded from a VST3 bundle through JUCE's VST3 hosting, the path a DAW takes.
class HostedPlugin
{
public:
    // Returns nullptr and fills `error` when the bundle cannot be loaded.
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, double sampleRate, int blockSize,
                                               juce::String& error);

    juce::AudioPluginInstance& plugin() { return *instance; }

    // Sets the plug-in's bus layout to mono or stereo and prepares it.
    bool prepare (int numChannels, double sampleRate, int blockSize);

    // Processes one block in place and moves the play head on.
    void process (juce::AudioBuffer<float>& block);

    // The parameter with this display name, or nullptr. VST3 hides the plug-in's own
    // identifiers behind numeric ids, so names are what a host can match on.
    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;

    ManualPlayHead playHead;

private:
    explicit HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> loaded);

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MidiBuffer midi;
};

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Gives a processor a matching mono or stereo layout and prepares it, as a host does before
// playback. Header-only, so that programs built on the plug-in's own code can use it too.
inline bool prepareAsHost (juce::AudioProcessor& processor, int numChannels, double sampleRate, int blockSize)
{
    if (numChannels != 1 && numChannels != 2)
        return false;

    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! processor.setBusesLayout (layout))
        return false;

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    return true;
}

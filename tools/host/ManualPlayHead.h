#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A play head whose tempo and transport a test or tool sets by hand between blocks.
// Header-only, so that programs built on the plug-in's own code can use it too.
class ManualPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (isPlaying);
        info.setTimeInSamples (timeInSamples);
        return info;
    }

    // Moves the transport on by one block while it runs.
    void advance (int numSamples)
    {
        if (isPlaying)
            timeInSamples += numSamples;
    }

    juce::Optional<double> bpm { 120.0 };
    bool isPlaying = true;
    bool hasPosition = true;
    juce::int64 timeInSamples = 0;
};

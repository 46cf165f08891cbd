#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A play head whose tempo and transport a test or tool sets by hand between blocks.
class ManualPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    // Moves the transport on by one block while it runs.
    void advance (int numSamples);

    juce::Optional<double> bpm { 120.0 };
    bool isPlaying = true;
    bool hasPosition = true;
    juce::int64 timeInSamples = 0;
};

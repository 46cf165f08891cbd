/*
 * Reports the tempo, transport and sample position set by hand, or no position when hasPosition is
 * false.
 */
#include "ManualPlayHead.h"

juce::Optional<juce::AudioPlayHead::PositionInfo> ManualPlayHead::getPosition() const
{
    if (! hasPosition)
        return {};

    PositionInfo info;
    info.setBpm (bpm);
    info.setIsPlaying (isPlaying);
    info.setTimeInSamples (timeInSamples);
    return info;
}

void ManualPlayHead::advance (int numSamples)
{
    if (isPlaying)
        timeInSamples += numSamples;
}

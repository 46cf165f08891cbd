#pragma once

#include "CycleTimeline.h"

#include <juce_audio_basics/juce_audio_basics.h>

// A PNG of a render: the dry and the processed waveforms one above the other, the cycle starts
// and capture spans marked across both, optionally with a spectrogram of each below.
namespace RenderPlot
{
// Throws RenderError when the image cannot be written.
void write (const juce::File& png, const juce::String& title, const juce::AudioBuffer<float>& dry,
            const juce::AudioBuffer<float>& processed, double sampleRate, const CycleTimeline& timeline,
            bool withSpectrograms);
} // namespace RenderPlot

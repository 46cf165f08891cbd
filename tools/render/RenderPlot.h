#pragma once

#include "CycleTimeline.h"

#include <juce_audio_basics/juce_audio_basics.h>

class PendingFile;

// A PNG of a render: the dry and the processed waveforms one above the other with their
// amplitude scale, the cycle starts and capture spans marked across both, optionally with a
// spectrogram of each below. The audio passes through as it is rendered and only what the
// picture shows is kept (each pixel column's peaks and spectrum), so a render of any length
// takes the same memory.
class RenderPlot
{
public:
    // The render's length fixes which samples each pixel column shows.
    RenderPlot (juce::int64 numSamples, double sampleRate, bool withSpectrograms);
    ~RenderPlot();

    // The stretches of each signal, in order, from the first sample to the last.
    void addDry (const juce::AudioBuffer<float>& stretch);
    void addProcessed (const juce::AudioBuffer<float>& stretch);

    // Writes the image into a file still to be put in place; throws RenderError, naming the
    // target, when it cannot be written.
    void write (PendingFile& png, const juce::String& title, const CycleTimeline& timeline);

private:
    class Signal;

    const juce::int64 numSamples;
    const double sampleRate;
    const bool withSpectrograms;
    std::unique_ptr<Signal> dry, processed;
};

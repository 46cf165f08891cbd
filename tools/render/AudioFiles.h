#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Reading WAV, AIFF and FLAC, and writing 32-bit float WAV.
namespace AudioFiles
{
struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

// Throws RenderError when the file is missing, unreadable or empty.
Audio read (const juce::File& file);

// Throws RenderError when the file cannot be written.
void writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate);
} // namespace AudioFiles

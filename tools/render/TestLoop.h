#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The built-in material for renders without an input file: a stereo drum-and-bass-line
// pattern in 4/4 at the given tempo, the same on every run.
namespace TestLoop
{
juce::AudioBuffer<float> create (double bpm, double sampleRate, int bars);
}

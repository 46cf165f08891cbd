#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The built-in material for renders without an input file: a stereo drum-and-bass-line
// pattern in 4/4 at the given tempo, the same on every run. It is made a stretch at a time,
// so any number of bars takes the same memory.
class TestLoop
{
public:
    static constexpr int numChannels = 2;

    TestLoop (double bpm, double sampleRate, int bars);

    juce::int64 getNumSamples() const { return pattern.getNumSamples(); }

    // The length of a loop without making it.
    static juce::int64 lengthInSamples (double bpm, double sampleRate, int bars);

    // Fills `audio` (stereo) with the samples that follow the ones read so far.
    void read (juce::AudioBuffer<float>& audio);

    // The whole loop in one buffer.
    static juce::AudioBuffer<float> create (double bpm, double sampleRate, int bars);

private:
    // The pattern's sound before it is scaled to its peak level.
    class Pattern
    {
    public:
        Pattern (double bpm, double sampleRate, int bars);

        juce::int64 getNumSamples() const { return stepStart (numSteps); }
        void read (juce::AudioBuffer<float>& audio);

    private:
        juce::int64 stepStart (int step) const;
        void addStep (int step);

        // Adds a sound to both channels from `start` on, panned from -1 (left) to 1 (right).
        template <typename Voice>
        void addHit (juce::int64 start, double seconds, float pan, Voice voice);

        const double sampleRate, stepSeconds;
        const int numSteps;
        juce::Random random { 0x5d1 };
        int nextStep = 0;
        juce::int64 position = 0;

        // The sounds from `position` on that have begun, with room for a stretch read and the
        // longest sound; sample i is at i modulo its length.
        juce::AudioBuffer<float> ahead;
    };

    Pattern pattern;
    float gain = 1.0f;
};

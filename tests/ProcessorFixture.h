/*
 * Test harness that runs the plug-in's processor the way a host does. The constructor attaches a
 * manually driven play head and then prepares the processor. Each call to process hands one block
 * to the processor and then moves the play head on by that block's length, so consecutive calls
 * see a running transport. The free helpers make seeded noise blocks and compare buffers bit for
 * bit, so tests can check that outputs repeat exactly.
 */
#pragma once

#include "ManualPlayHead.h"
#include "PluginProcessor.h"
#include "PrepareAsHost.h"
#include "TestSupport.h"

#include <cstring>
#include <random>

// A prepared processor with a play head, fed blocks the way a host feeds them.
struct ProcessorFixture
{
    explicit ProcessorFixture (int channels = 2, double sampleRate = 44100.0, int blockSize = 512)
    {
        // The play head is attached before preparing, so the processor has it from its first block
        // onward.
        processor.setPlayHead (&playHead);
        prepareAsHost (processor, channels, sampleRate, blockSize);
    }

    void set (const juce::String& id, float plainValue) { setPlainValue (processor.valueTreeState, id, plainValue); }

    // Takes the block by value and processes it in place, so the caller's buffer stays untouched
    // and the result is returned.
    juce::AudioBuffer<float> process (juce::AudioBuffer<float> block)
    {
        processor.processBlock (block, midi);
        // Advancing after the block, by its sample count, places the next block's position
        // directly after this one.
        playHead.advance (block.getNumSamples());
        return block;
    }

    float processSample (float x)
    {
        // Feeds the same value to every output channel and reads back channel 0 only.
        juce::AudioBuffer<float> block (processor.getTotalNumOutputChannels(), 1);
        for (int c = 0; c < block.getNumChannels(); ++c)
            block.setSample (c, 0, x);
        return process (block).getSample (0, 0);
    }

    SpindrelAudioProcessor processor;
    ManualPlayHead playHead;
    juce::MidiBuffer midi;
};

inline juce::AudioBuffer<float> noise (int channels, int samples, unsigned seed)
{
    // A fixed seed makes the noise repeat exactly, so two fixtures given the same seed get
    // identical input.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> value (-0.9f, 0.9f);
    juce::AudioBuffer<float> block (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            block.setSample (c, i, value (random));
    return block;
}

// Bitwise comparison, so -0.0 and 0.0 count as different. Only a's channel and sample counts are
// checked, so b must be at least as large.
inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), (size_t) a.getNumSamples() * sizeof (float)) != 0)
            return false;
    return true;
}

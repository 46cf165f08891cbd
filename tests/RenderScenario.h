#pragma once

#include "ManualPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// Fixed renders that the in-process processor and the hosted module must agree on sample for
// sample. Header-only: it is compiled against the plug-in's own JUCE and against the host's.
struct RenderScenario
{
    struct Change
    {
        int block;
        std::optional<double> bpm;
        std::optional<bool> playing;
        std::vector<std::pair<int, float>> normalisedParameters; // host index, value
    };

    juce::String name;
    double sampleRate;
    int channels;
    int blockSize;
    int numBlocks;
    std::vector<Change> changes;
};

inline std::vector<RenderScenario> renderScenarios()
{
    return {
        { "defaults-stereo-44k", 44100.0, 2, 512, 200, { { 0, 120.0, true, {} } } },
        { "mono-48k-settings-and-tempo", 48000.0, 1, 256, 400,
          { { 0, 93.5, true, { { 1, 4.0f / 19.0f }, { 2, 12.0f / 19.0f }, { 3, 0.37f }, { 4, 0.81f }, { 5, 0.2f },
                               { 6, 0.3f }, { 7, 0.6f }, { 8, 0.55f }, { 9, 0.45f } } },
            { 150, 141.0, {}, {} },
            { 260, {}, false, {} },
            { 300, {}, true, { { 0, 0.0f } } },
            { 340, {}, {}, { { 0, 1.0f }, { 6, 0.95f } } } } },
        { "stereo-96k-long-capture", 96000.0, 2, 1024, 300,
          { { 0, 174.0, true, { { 1, 1.0f }, { 2, 0.0f }, { 5, 0.5f }, { 6, 1.0f } } },
            { 120, {}, {}, { { 1, 16.0f / 19.0f }, { 2, 16.0f / 19.0f }, { 6, 0.0f } } } } },
    };
}

// A deterministic drum-like test signal: a decaying tone every quarter second over soft noise.
inline juce::AudioBuffer<float> scenarioInput (const RenderScenario& scenario)
{
    const int length = scenario.blockSize * scenario.numBlocks;
    juce::AudioBuffer<float> input (scenario.channels, length);
    juce::uint32 seed = 12345;

    for (int i = 0; i < length; ++i)
    {
        const double t = (double) i / scenario.sampleRate;
        const double sinceHit = std::fmod (t, 0.25);
        const double tone = std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t) * std::exp (-sinceHit * 12.0);

        for (int c = 0; c < scenario.channels; ++c)
        {
            seed = seed * 1664525u + 1013904223u;
            const double noise = ((double) (seed >> 8) / 16777216.0 - 0.5) * 0.2;
            input.setSample (c, i, (float) ((0.8 - 0.2 * c) * tone + noise));
        }
    }
    return input;
}

// Feeds the scenario's input through a prepared processor block by block, as a host does.
inline juce::AudioBuffer<float> renderScenario (juce::AudioProcessor& processor, ManualPlayHead& playHead,
                                                const RenderScenario& scenario)
{
    auto audio = scenarioInput (scenario);
    juce::MidiBuffer midi;
    const auto& parameters = processor.getParameters();

    for (int block = 0; block < scenario.numBlocks; ++block)
    {
        for (const auto& change : scenario.changes)
        {
            if (change.block != block)
                continue;
            if (change.bpm)
                playHead.bpm = *change.bpm;
            if (change.playing)
                playHead.isPlaying = *change.playing;
            for (const auto& [index, value] : change.normalisedParameters)
                parameters[index]->setValueNotifyingHost (value);
        }

        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), scenario.channels,
                                       block * scenario.blockSize, scenario.blockSize);
        processor.processBlock (view, midi);
        playHead.advance (scenario.blockSize);
    }
    return audio;
}

// A render as raw float samples, channel after channel: how renders pass between programs.
inline juce::MemoryBlock rawSamplesOf (const juce::AudioBuffer<float>& render)
{
    juce::MemoryBlock samples;
    for (int c = 0; c < render.getNumChannels(); ++c)
        samples.append (render.getReadPointer (c), (size_t) render.getNumSamples() * sizeof (float));
    return samples;
}

// The scenario's render read back from raw samples; silence, and false, when the size is not the scenario's.
inline bool renderFromRawSamples (const juce::MemoryBlock& samples, const RenderScenario& scenario,
                                  juce::AudioBuffer<float>& render)
{
    const int length = scenario.blockSize * scenario.numBlocks;
    render.setSize (scenario.channels, length);
    render.clear();

    if (samples.getSize() != (size_t) (scenario.channels * length) * sizeof (float))
        return false;

    for (int c = 0; c < scenario.channels; ++c)
        std::memcpy (render.getWritePointer (c), static_cast<const float*> (samples.getData()) + c * length,
                     (size_t) length * sizeof (float));
    return true;
}

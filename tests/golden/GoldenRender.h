#pragma once

#include "ManualPlayHead.h"
#include "PrepareAsHost.h"
#include "PluginProcessor.h"
#include "../TestSupport.h"

#include <optional>

// Varied renders through processBlock whose every output block is fingerprinted, so that any
// rework of the audio path can be checked to leave each sample bit for bit as it was.
struct GoldenScenario
{
    // Applied before the block of that index.
    struct Change
    {
        int block;
        std::optional<double> bpm;
        std::optional<bool> playing;
        std::optional<bool> hasPosition;
        std::vector<std::pair<const juce::String*, float>> parameters; // plain values
    };

    // A parameter moved before every block from firstBlock to lastBlock, as host automation does.
    struct Sweep
    {
        const juce::String* parameter;
        int firstBlock;
        int lastBlock;
        float from;
        float to;
    };

    const char* name;
    double sampleRate;
    int channels;
    int preparedBlockSize;
    std::vector<int> blockSizes; // used in turn; some exceed the prepared size
    int numBlocks;
    std::vector<Change> changes;
    std::vector<Sweep> sweeps;
    std::optional<std::pair<double, double>> tempoSweep {}; // from, to: a new host tempo every block
};

// Test names and failure messages show the scenario by name.
inline void PrintTo (const GoldenScenario& scenario, std::ostream* out) { *out << scenario.name; }

inline std::vector<GoldenScenario> goldenScenarios()
{
    using namespace ParameterIds;
    const float unusableTempo = 0.0f;

    return {
        { "stereo-44k-defaults-transport", 44100.0, 2, 512, { 512, 1, 37, 1024, 300, 7, 2048 }, 480,
          { { 0, 120.0, true, {}, {} },
            { 60, 121.0, {}, {}, {} },              // mid-cycle: reaches the next cycle
            { 150, {}, false, {}, {} },
            { 170, {}, true, {}, {} },
            { 185, 120.0, {}, {}, {} },
            { 200, 120.004, {}, {}, {} },           // same hundredths as 120: never stored
            { 250, {}, {}, false, {} },             // no position: stopped at 120
            { 265, {}, {}, true, {} },
            { 290, 119.999, {}, {}, {} },
            { 300, unusableTempo, {}, {}, {} },
            { 330, 90.0, {}, {}, { { &on, 0.0f } } },
            { 345, {}, {}, {}, { { &on, 1.0f } } },
            { 400, {}, false, {}, { { &on, 0.0f } } },
            { 420, {}, true, {}, { { &on, 1.0f } } },
            { 440, {}, {}, {}, { { &on, 0.0f } } }, // a second fade-out after a fade-in
            { 460, {}, {}, {}, { { &on, 1.0f } } } },
          {} },

        { "mono-48k-capture-always-automation", 48000.0, 1, 256, { 256, 129, 1, 640, 33 }, 700,
          { { 0, 133.0, true, {}, { { &speed, 16.0f }, { &refresh, 16.0f } } },
            { 500, {}, {}, {}, { { &on, 0.0f } } },
            { 520, {}, {}, {}, { { &on, 1.0f } } } },
          { { &shape, 0, 699, 0.0f, 100.0f },
            { &depth, 0, 699, 100.0f, 0.0f },
            { &slice, 0, 699, -100.0f, 100.0f },
            { &offset, 200, 400, 0.0f, 30.0f },
            { &mix, 0, 699, 100.0f, 0.0f },
            { &input, 0, 699, -24.0f, 24.0f },
            { &output, 0, 699, 24.0f, -24.0f } } },

        { "stereo-96k-long-capture", 96000.0, 2, 1024, { 1024, 999, 4096, 61 }, 420,
          { { 0, 174.0, true, {}, { { &speed, 19.0f }, { &refresh, 0.0f }, { &slice, -60.0f } } },
            { 150, {}, {}, {}, { { &refresh, 16.0f }, { &offset, 20.0f } } },
            { 300, 87.0, {}, {}, { { &speed, 13.0f }, { &slice, 0.0f } } } },
          {} },

        { "stereo-48k-slice-shape-depth-gains", 48000.0, 2, 512, { 333, 512, 17, 2000 }, 500,
          { { 0, 120.0, true, {}, { { &slice, 100.0f }, { &shape, 77.0f }, { &depth, 33.0f },
                                    { &input, 6.0f }, { &output, -6.0f }, { &offset, 40.0f },
                                    { &speed, 10.0f }, { &refresh, 13.0f } } },
            { 200, {}, {}, {}, { { &shape, 100.0f }, { &offset, 100.0f } } },
            { 300, {}, {}, {}, { { &offset, 0.0f }, { &slice, -100.0f }, { &mix, 50.0f } } },
            { 400, {}, false, {}, {} },
            { 410, {}, true, {}, { { &slice, 0.01f } } } },
          {} },

        { "mono-44k-tempo-sweep", 44100.0, 1, 128, { 128, 5, 300, 127 }, 900,
          { { 0, {}, true, {}, { { &speed, 6.0f }, { &refresh, 11.0f } } } },
          {},
          std::pair { 60.0, 200.0 } },
    };
}

// Noise over a slow triangle that peaks past full scale and a stretch of silence, different per
// channel; integer and plain float arithmetic only, so it is the same on every machine.
inline void fillInput (juce::AudioBuffer<float>& block, juce::int64 firstSample, juce::uint32& seed)
{
    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        const auto n = firstSample + i;
        const float triangle = std::abs ((float) (n % 1000) / 250.0f - 2.0f) - 1.0f;
        const bool silent = (n / 20000) % 5 == 3;

        for (int c = 0; c < block.getNumChannels(); ++c)
        {
            seed = seed * 1664525u + 1013904223u;
            const float noise = (float) (seed >> 8) / 16777216.0f - 0.5f;
            block.setSample (c, i, silent ? 0.0f : (1.3f - 0.4f * (float) c) * triangle + 0.25f * noise);
        }
    }
}

// FNV-1a over the bit patterns of the block's samples, channel after channel.
inline juce::uint64 fingerprint (const juce::AudioBuffer<float>& block)
{
    juce::uint64 hash = 14695981039346656037ull;
    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        const auto* bytes = reinterpret_cast<const juce::uint8*> (block.getReadPointer (c));
        for (size_t i = 0; i < (size_t) block.getNumSamples() * sizeof (float); ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}

// Renders the scenario through a freshly prepared processor and returns one fingerprint per block.
inline std::vector<juce::uint64> renderFingerprints (const GoldenScenario& scenario)
{
    SpindrelAudioProcessor processor;
    ManualPlayHead playHead;
    processor.setPlayHead (&playHead);
    prepareAsHost (processor, scenario.channels, scenario.sampleRate, scenario.preparedBlockSize);

    std::vector<juce::uint64> fingerprints;
    juce::MidiBuffer midi;
    juce::int64 samplePosition = 0;
    juce::uint32 seed = 7;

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
            if (change.hasPosition)
                playHead.hasPosition = *change.hasPosition;
            for (const auto& [id, value] : change.parameters)
                setPlainValue (processor.valueTreeState, *id, value);
        }

        for (const auto& sweep : scenario.sweeps)
            if (block >= sweep.firstBlock && block <= sweep.lastBlock)
                setPlainValue (processor.valueTreeState, *sweep.parameter, sweep.from + (sweep.to - sweep.from) * (float) (block - sweep.firstBlock)
                                                             / (float) juce::jmax (1, sweep.lastBlock - sweep.firstBlock));

        if (const auto& tempo = scenario.tempoSweep)
            playHead.bpm = tempo->first + (tempo->second - tempo->first) * block / scenario.numBlocks;

        const int blockSize = scenario.blockSizes[(size_t) block % scenario.blockSizes.size()];
        juce::AudioBuffer<float> audio (scenario.channels, blockSize);
        fillInput (audio, samplePosition, seed);
        processor.processBlock (audio, midi);
        playHead.advance (blockSize);
        samplePosition += blockSize;
        fingerprints.push_back (fingerprint (audio));
    }
    return fingerprints;
}

#pragma once

#include "ManualPlayHead.h"
#include "PluginProcessor.h"

#include <string>
#include <vector>

// What the benchmarks and the callgrind runs share: the settings measured, the configurations
// they run in, the audio fed through, and the floor kernel they are compared with.

struct Setting
{
    const char* name;
    bool isPlaying;
    std::vector<std::pair<const juce::String*, float>> parameters; // plain values
};

const std::vector<Setting>& benchmarkSettings();

constexpr const char* floorKernelName = "floor";

struct Configuration
{
    double sampleRate;
    int blockSize;
    int channels;

    // "48kHz/512/stereo"
    std::string name() const;
};

// Puts the processor into the setting, prepared for the configuration and playing from the play head.
void prepareForSetting (SpindrelAudioProcessor& processor, ManualPlayHead& playHead,
                        const Setting& setting, const Configuration& configuration);

// About a second of audio, processed in place block after block until it runs out.
class BenchmarkAudio
{
public:
    explicit BenchmarkAudio (const Configuration& configuration);

    // The next block, or nullptr once every block has been handed out.
    juce::AudioBuffer<float>* next();

    // Restores the processed audio and starts again from the first block.
    void rewind();

private:
    juce::AudioBuffer<float> pristine, working;
    std::vector<juce::AudioBuffer<float>> blocks;
    size_t position = 0;
};

// The least the chain can cost: both gain stages with their clippers and cubics and the mix,
// gains worked out once per block, no engine. Out of line so that callgrind can single it out.
void floorKernel (juce::AudioBuffer<float>& block, float inputGainDb, float mixPercent, float outputGainDb);

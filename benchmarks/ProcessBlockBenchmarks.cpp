#include "ProcessBlockBenchmarks.h"

#include "ManualPlayHead.h"
#include "PluginProcessor.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

namespace
{
struct Setting
{
    const char* name;
    bool isPlaying;
    std::vector<std::pair<const juce::String*, float>> parameters; // plain values
};

const std::vector<Setting>& settings()
{
    static const std::vector<Setting> table {
        { "defaults", true, {} },
        { "stopped", false, {} },
        { "off", true, { { &ParameterIds::on, 0.0f } } },
        { "gains", true, { { &ParameterIds::input, 6.0f }, { &ParameterIds::output, -6.0f } } },
        { "captureAlways", true, { { &ParameterIds::speed, 16.0f }, { &ParameterIds::refresh, 16.0f } } },      // "1/2", "1/2"
        { "longCapture", true, { { &ParameterIds::speed, 19.0f }, { &ParameterIds::refresh, 0.0f } } },        // "2 BARS", "1/64 T"
        { "sliceShapeDepth", true, { { &ParameterIds::slice, 100.0f }, { &ParameterIds::shape, 77.0f }, { &ParameterIds::depth, 33.0f } } },
    };
    return table;
}

struct Configuration
{
    double sampleRate;
    int blockSize;
    int channels;

    std::string name() const
    {
        // "44.1kHz", "48kHz", "96kHz"
        const auto kiloHertz = juce::String (sampleRate / 1000.0, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        return kiloHertz.toStdString() + "kHz/" + std::to_string (blockSize) + "/" + (channels == 1 ? "mono" : "stereo");
    }
};

// About a second of audio, processed in place block after block. When it runs out it is
// refilled outside the timing, so the measured loop does nothing but process.
class RollingAudio
{
public:
    RollingAudio (const Configuration& configuration)
        : blockSize (configuration.blockSize),
          numBlocks (juce::jmax (1, (int) configuration.sampleRate / configuration.blockSize)),
          pristine (configuration.channels, blockSize * numBlocks),
          working (pristine)
    {
        // Noise over a slow triangle that reaches past full scale, so both clippers work.
        juce::uint32 seed = 1;
        for (int c = 0; c < pristine.getNumChannels(); ++c)
            for (int i = 0; i < pristine.getNumSamples(); ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                const float noise = (float) (seed >> 8) / 16777216.0f - 0.5f;
                const float triangle = std::abs ((float) (i % 400) / 100.0f - 2.0f) - 1.0f;
                pristine.setSample (c, i, 1.2f * triangle + 0.3f * noise);
            }
        working.makeCopyOf (pristine);

        for (int block = 0; block < numBlocks; ++block)
            blocks.emplace_back (working.getArrayOfWritePointers(), working.getNumChannels(), block * blockSize, blockSize);
    }

    juce::AudioBuffer<float>& next (benchmark::State& state)
    {
        if (position == numBlocks)
        {
            state.PauseTiming();
            working.makeCopyOf (pristine);
            position = 0;
            state.ResumeTiming();
        }
        return blocks[(size_t) position++];
    }

private:
    int blockSize;
    int numBlocks;
    juce::AudioBuffer<float> pristine, working;
    std::vector<juce::AudioBuffer<float>> blocks;
    int position = 0;
};

void setCounters (benchmark::State& state, const Configuration& configuration)
{
    const double sampleChannels = (double) configuration.blockSize * configuration.channels;
    state.counters[RatioReporter::nsCounter] =
        benchmark::Counter (sampleChannels * 1.0e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters[RatioReporter::realTimeCounter] =
        benchmark::Counter (configuration.blockSize / configuration.sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

void processBlockBenchmark (benchmark::State& state, const Setting& setting, const Configuration& configuration)
{
    SpindrelAudioProcessor processor;
    ManualPlayHead playHead;
    playHead.isPlaying = setting.isPlaying;

    const auto set = configuration.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (configuration.sampleRate, configuration.blockSize);

    for (const auto& [id, value] : setting.parameters)
    {
        auto* parameter = processor.valueTreeState.getParameter (*id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    RollingAudio audio (configuration);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        processor.processBlock (audio.next (state), midi);
        playHead.advance (configuration.blockSize);
    }

    setCounters (state, configuration);
}

// The least the chain can cost: both gain stages with their clippers and cubics and the mix,
// gains worked out once per block, no engine.
void floorKernel (juce::AudioBuffer<float>& block, float inputGainDb, float mixPercent, float outputGainDb)
{
    const auto softClip = [] (float x)
    {
        const double y = juce::jlimit (-1.0f, 1.0f, x);
        return juce::jlimit (-1.0f, 1.0f, (float) (1.5 * y - 0.5 * y * y * y));
    };

    const float inputGain = juce::Decibels::decibelsToGain (inputGainDb);
    const float mix = mixPercent / 100.0f;
    const float outputGain = juce::Decibels::decibelsToGain (outputGainDb);
    const float outputTrim = std::pow (10.0f, -0.15f);

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getWritePointer (channel);

        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const float dry = softClip (inputGain * samples[i]);
            const float blended = (1.0f - mix) * dry + mix * dry;
            samples[i] = softClip ((outputGain * blended) * outputTrim);
        }
    }
}

void floorBenchmark (benchmark::State& state, const Configuration& configuration)
{
    RollingAudio audio (configuration);
    float inputGainDb = 0.0f, mixPercent = 100.0f, outputGainDb = 0.0f;

    for (auto _ : state)
    {
        // Kept opaque so the compiler cannot fold the defaults into the loop.
        benchmark::DoNotOptimize (inputGainDb);
        benchmark::DoNotOptimize (mixPercent);
        benchmark::DoNotOptimize (outputGainDb);
        auto& block = audio.next (state);
        floorKernel (block, inputGainDb, mixPercent, outputGainDb);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    setCounters (state, configuration);
}
} // namespace

void registerProcessBlockBenchmarks (const std::regex& filter)
{
    for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (int blockSize : { 32, 128, 512, 2048 })
            for (int channels : { 1, 2 })
            {
                const Configuration configuration { sampleRate, blockSize, channels };
                const auto suffix = "/" + configuration.name();
                bool floorRegistered = false;

                for (const auto& setting : settings())
                {
                    const auto name = setting.name + suffix;
                    if (! std::regex_search (name, filter))
                        continue;

                    if (! floorRegistered)
                    {
                        benchmark::RegisterBenchmark ((RatioReporter::floorName + suffix).c_str(), floorBenchmark, configuration)
                            ->Unit (benchmark::kMicrosecond);
                        floorRegistered = true;
                    }

                    benchmark::RegisterBenchmark (name.c_str(), processBlockBenchmark, setting, configuration)
                        ->Unit (benchmark::kMicrosecond);
                }
            }
}

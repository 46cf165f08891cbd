/*
 * Registers a timed benchmark for each matching setting in every configuration, plus the floor
 * kernel once for each configuration that has any match. Each benchmark owns its processor, play
 * head and audio, and runs one block per iteration with the audio rewound outside the timing. It
 * leaves two rate counters that RatioReporter shows as ns per sample-channel and real-time factor.
 */
#include "ProcessBlockBenchmarks.h"

#include "BenchmarkSetup.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

namespace
{
// Refilling the audio is kept out of the timing, so the measured loop does nothing but process.
juce::AudioBuffer<float>& nextBlock (BenchmarkAudio& audio, benchmark::State& state)
{
    if (auto* block = audio.next())
        return *block;

    state.PauseTiming();
    audio.rewind();
    state.ResumeTiming();
    // Never null after a rewind, as the audio has at least one block.
    return *audio.next();
}

void setCounters (benchmark::State& state, const Configuration& configuration)
{
    const double sampleChannels = (double) configuration.blockSize * configuration.channels;
    // An inverted iteration-invariant rate divides the total time by iterations times this value:
    // 1024 sample-channels (512 stereo) at 10 µs per block give 10e-6 / 1024e-9, about 9.8 ns.
    state.counters[RatioReporter::nsCounter] =
        benchmark::Counter (sampleChannels * 1.0e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Seconds of audio per second of processing: 512 samples at 48 kHz are 10.7 ms, so 10 µs per
    // block gives about 1067.
    state.counters[RatioReporter::realTimeCounter] =
        benchmark::Counter (configuration.blockSize / configuration.sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

void processBlockBenchmark (benchmark::State& state, const Setting& setting, const Configuration& configuration)
{
    SpindrelAudioProcessor processor;
    ManualPlayHead playHead;
    prepareForSetting (processor, playHead, setting, configuration);

    BenchmarkAudio audio (configuration);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        processor.processBlock (nextBlock (audio, state), midi);
        playHead.advance (configuration.blockSize);
    }

    setCounters (state, configuration);
}

void floorBenchmark (benchmark::State& state, const Configuration& configuration)
{
    BenchmarkAudio audio (configuration);
    float inputGainDb = 0.0f, mixPercent = 100.0f, outputGainDb = 0.0f;

    for (auto _ : state)
    {
        // Kept opaque so that the defaults cannot be folded into the kernel.
        benchmark::DoNotOptimize (inputGainDb);
        benchmark::DoNotOptimize (mixPercent);
        benchmark::DoNotOptimize (outputGainDb);
        floorKernel (nextBlock (audio, state), inputGainDb, mixPercent, outputGainDb);
        // Makes the kernel's writes to the block count as done within the timed iteration.
        benchmark::ClobberMemory();
    }

    setCounters (state, configuration);
}
} // namespace

void registerProcessBlockBenchmarks (const std::regex& filter)
{
    // Three rates, four block sizes and two channel counts make 24 configurations.
    for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (int blockSize : { 32, 128, 512, 2048 })
            for (int channels : { 1, 2 })
            {
                const Configuration configuration { sampleRate, blockSize, channels };
                const auto suffix = "/" + configuration.name();
                bool floorRegistered = false;

                for (const auto& setting : benchmarkSettings())
                {
                    const auto name = setting.name + suffix;
                    // The filter sees only the setting's name, such as
                    // "defaults/48kHz/512/stereo"; the floor is never matched itself.
                    if (! std::regex_search (name, filter))
                        continue;

                    if (! floorRegistered)
                    {
                        benchmark::RegisterBenchmark ((floorKernelName + suffix).c_str(), floorBenchmark, configuration)
                            ->Unit (benchmark::kMicrosecond);
                        floorRegistered = true;
                    }

                    benchmark::RegisterBenchmark (name.c_str(), processBlockBenchmark, setting, configuration)
                        ->Unit (benchmark::kMicrosecond);
                }
            }
}

/*
 * Builds what the benchmark and callgrind runs share: the table of settings, each configuration's
 * name, a processor prepared for one setting, synthetic audio cut into blocks, and the floor
 * kernel. The blocks all refer into one working buffer that processing alters in place, so rewind
 * restores it from the untouched copy before they are handed out again.
 */
#include "BenchmarkSetup.h"

#include "PrepareAsHost.h"
#include "SoftClip.h"
#include "TestSupport.h"

const std::vector<Setting>& benchmarkSettings()
{
    using namespace ParameterIds;
    // Built once, on the first call; each setting's parameters point at the shared id strings and
    // hold plain values.
    static const std::vector<Setting> table {
        { "defaults", true, {} },
        { "stopped", false, {} },
        { "off", true, { { &on, 0.0f } } },
        { "gains", true, { { &input, 6.0f }, { &output, -6.0f } } },
        { "captureAlways", true, { { &speed, 16.0f }, { &refresh, 16.0f } } }, // "1/2", "1/2"
        { "longCapture", true, { { &speed, 19.0f }, { &refresh, 0.0f } } },    // "2 BARS", "1/64 T"
        { "sliceShapeDepth", true, { { &slice, 100.0f }, { &shape, 77.0f }, { &depth, 33.0f } } },
    };
    return table;
}

std::string Configuration::name() const
{
    // One decimal, then trailing zeros and the dot trimmed: 44100 gives "44.1", and 48000 gives
    // "48.0" and then "48".
    const auto kiloHertz = juce::String (sampleRate / 1000.0, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return kiloHertz.toStdString() + "kHz/" + std::to_string (blockSize) + "/" + (channels == 1 ? "mono" : "stereo");
}

void prepareForSetting (SpindrelAudioProcessor& processor, ManualPlayHead& playHead,
                        const Setting& setting, const Configuration& configuration)
{
    playHead.isPlaying = setting.isPlaying;

    processor.setPlayHead (&playHead);
    prepareAsHost (processor, configuration.channels, configuration.sampleRate, configuration.blockSize);

    for (const auto& [id, value] : setting.parameters)
        setPlainValue (processor.valueTreeState, *id, value);
}

// Whole blocks only, at least one: 44100 / 512 truncates to 86, so the audio is 86 * 512 = 44032
// samples long.
BenchmarkAudio::BenchmarkAudio (const Configuration& configuration)
    : pristine (configuration.channels,
                juce::jmax (1, (int) configuration.sampleRate / configuration.blockSize) * configuration.blockSize)
{
    // Noise over a slow triangle that reaches past full scale, so both clippers work.
    juce::uint32 seed = 1;
    for (int c = 0; c < pristine.getNumChannels(); ++c)
        for (int i = 0; i < pristine.getNumSamples(); ++i)
        {
            // Unsigned arithmetic wraps modulo 2^32, and the fixed seed makes every run's audio
            // the same.
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits over 2^24 lie in [0, 1), so the noise spans [-0.5, 0.5).
            const float noise = (float) (seed >> 8) / 16777216.0f - 0.5f;
            // Period 400 samples, running from 1 down to -1 and back; scaled by 1.2 with the noise
            // added, the peaks reach 1.35.
            const float triangle = std::abs ((float) (i % 400) / 100.0f - 2.0f) - 1.0f;
            pristine.setSample (c, i, 1.2f * triangle + 0.3f * noise);
        }
    working.makeCopyOf (pristine);

    for (int start = 0; start < working.getNumSamples(); start += configuration.blockSize)
        blocks.emplace_back (working.getArrayOfWritePointers(), working.getNumChannels(), start, configuration.blockSize);
}

juce::AudioBuffer<float>* BenchmarkAudio::next()
{
    // The pointer stays valid, as blocks is never resized after construction.
    return position < blocks.size() ? &blocks[position++] : nullptr;
}

void BenchmarkAudio::rewind()
{
    working.makeCopyOf (pristine);
    position = 0;
}

void floorKernel (juce::AudioBuffer<float>& block, float inputGainDb, float mixPercent, float outputGainDb)
{
    const float inputGain = juce::Decibels::decibelsToGain (inputGainDb);
    const float mix = mixPercent / 100.0f;
    const float outputGain = juce::Decibels::decibelsToGain (outputGainDb);
    // 10^-0.15 is a gain of -3 dB.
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

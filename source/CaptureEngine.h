#pragma once

#include "CachedConversion.h"
#include "CrossfadeRamp.h"
#include "RelaxedAtomic.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <optional>
#include <vector>

// The scratch effect: while the transport runs it restarts a cycle every `refreshIndex` note
// division, waits `offsetPercent` of it, then captures `speedIndex` worth of input and, while
// capturing, replays it along the motion curve, driven and gated against the dry input.
class CaptureEngine
{
public:
    CaptureEngine();

    void prepare (double newSampleRate, int newNumChannels);
    void process (juce::AudioBuffer<float>& buffer, float newBpm, bool isPlaying);

    float sampleRate = 44100.0f;
    int numChannels = 0;
    float bpm = 120.0f;

    // Parameter mirrors, written from any thread by the processor.
    RelaxedAtomic<bool> isOn { true };
    RelaxedAtomic<int> speedIndex { 7 };
    RelaxedAtomic<int> refreshIndex { 16 };
    RelaxedAtomic<float> depthPercent { 100.0f };
    RelaxedAtomic<float> shapePercent { 0.5f };
    RelaxedAtomic<float> offsetPercent { 0.0f };
    RelaxedAtomic<float> slicePercent { 0.0f };
    RelaxedAtomic<float> inputGainDb { 0.0f };
    RelaxedAtomic<float> mixPercent { 100.0f };
    RelaxedAtomic<float> outputGainDb { 0.0f };

    juce::AudioBuffer<float> captureBuffer;
    int writePos = 0;
    int refreshLength = 0;
    int sampleCounter = 0;
    int offsetCounter = 0;

    // 0-1 midpoint crossfade, 2-3 slice gate into the effect, 4-5 slice gate out of it,
    // 6-7 fade-in while on, 8-9 fade-out while off; even channels use the first of each pair.
    std::array<CrossfadeRamp, 10> ramps;

    // The longest capture stored, per channel: two bars at 20 BPM and 384 kHz fit. A longer
    // capture keeps the previous buffer, as one of no length does.
    static constexpr int maxCaptureLength = 1 << 24;

    static constexpr std::array<float, 20> noteDivisionBeats {
        1.0f / 24.0f, 1.0f / 16.0f, 3.0f / 32.0f,
        1.0f / 12.0f, 1.0f / 8.0f,  3.0f / 16.0f,
        1.0f / 6.0f,  1.0f / 4.0f,  3.0f / 8.0f,
        1.0f / 3.0f,  1.0f / 2.0f,  3.0f / 4.0f,
        2.0f / 3.0f,  1.0f,         3.0f / 2.0f,
        4.0f / 3.0f,  2.0f,         3.0f,
        4.0f,         8.0f
    };

private:
    int noteDivisionLength (int index) const;
    bool isUsableTempo (float candidateBpm) const;
    void prepareCaptureBuffer();
    void clearCapturedSamples();
    bool reserveCaptureStorage (int channels, int length);
    void referToCaptureStorage (int channels, int length);
    void restartCycle();
    void resetParameterMirrors();
    float motionCurve (float x, bool flip) const;
    float readInterpolated (float position, int length, int channel) const;
    void beginCaptureStep();
    float trailingPosition();
    float replayPosition();

    // One channel's step along the captured-sample path: the dry input, the read that is
    // driven (or, when the driven signal is not heard, the step's result), and whether it is.
    struct ChannelStep
    {
        float x = 0.0f;
        float y = 0.0f;
        bool isDriven = false;
    };

    ChannelStep readCapturedSample (float x, int channel, bool on);
    float gateCapturedSample (const ChannelStep& channelStep, int channel);
    float applyPowerStage (float y, int pair, bool on);

    // What the channels of one captured sample share, worked out once per sample: its place in
    // the capture, the slice gate's direction, the shape and depth mirrors as the motion curve
    // uses them, and the two read positions once a channel needs them. W, C and the write
    // position where the midpoint crossfade starts are set once per cycle.
    struct CaptureStep
    {
        float W = 0.0f, C = 0.0f;
        int crossfadeStart = 0;
        float v = 0.0f, A = 0.0f;
        bool toDry = false;
        bool crossfading = false;
        float shape = 0.0f; // shapePercent / 100
        float depth = 0.0f; // the curve's share against the straight line: depthPercent / 100 * 0.5 + 0.5
        std::optional<float> trailingPosition, replayPosition;
    };
    CaptureStep step;

    // Mirrors read at every sample, converted again only when their value changes.
    using Conversion = CachedConversion<float (*) (float)>;
    Conversion offsetFraction { [] (float percent) { return percent / 100.0f; } };
    Conversion shapeFraction { [] (float percent) { return percent / 100.0f; } };
    Conversion depthWeight { [] (float percent) { return percent / 100.0f * 0.5f + 0.5f; } };
    Conversion sliceShare { [] (float percent) { return std::abs (percent) / 100.0f; } };

    // captureBuffer's samples live here, so that a shorter capture reuses them and the audio
    // thread never frees memory: storage that a longer capture outgrows waits in
    // retiredStorage until the next prepare. All of it is zero but the samples captured in
    // the current cycle.
    juce::HeapBlock<float> captureStorage;
    size_t captureStorageSize = 0;
    std::array<juce::HeapBlock<float>, 32> retiredStorage;
    std::vector<float*> captureRows;
};

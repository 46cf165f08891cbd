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

    // The ramps come in pairs, each pair's first for the channels of even index and its second
    // for the odd ones; a pair is named by the slot of its first ramp.
    enum RampPair
    {
        midpointCrossfade = 0, // from the trailing read to the replay read; reset every cycle
        gateIntoEffect = 2,    // slice gate from the dry input to the driven signal; reset every cycle
        gateOutOfEffect = 4,   // slice gate from the driven signal to the dry input; reset every cycle
        fadeIn = 6,            // from silence while on
        fadeOut = 8,           // to silence while off
        rampCount = 10
    };
    std::array<CrossfadeRamp, rampCount> ramps;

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

    // The rules that time the cycles, as functions of their inputs alone, so that whatever
    // charts the engine's cycles from outside follows the very same ones.

    // A note division's length in samples, or 0 where it would not fit an int, as a tempo
    // accepted at one sample rate may not after a prepare at a higher one.
    static int noteDivisionLength (int index, float tempo, float rate)
    {
        const float length = ((60.0f / tempo) * noteDivisionBeats[(size_t) index]) * rate;
        return fitsInt (length) ? (int) length : 0;
    }

    // A host tempo the engine stores: positive, finite, and slow enough for every note
    // division's length to fit an int. Any other keeps the tempo stored before.
    static bool isUsableTempo (float tempo, float rate)
    {
        return std::isfinite (tempo) && tempo > 0.0f && fitsInt (tempo * 100.0f)
            && fitsInt (((60.0f / tempo) * noteDivisionBeats.back()) * rate);
    }

    // Tempos are told apart by their whole hundredths: a new one is stored only when these differ.
    static int tempoKey (float tempo) { return (int) (tempo * 100.0f); }

    // A capture length that gets a buffer; any other keeps the previous buffer.
    static bool isStorableCaptureLength (int length) { return length > 0 && length <= maxCaptureLength; }

    // A capture of `length` samples takes every write position but its last.
    static bool capturesAt (int position, int length) { return position < length - 1; }

    static float fractionOfPercent (float percent) { return percent / 100.0f; }

    // Whether a cycle of `cycleLength` samples, `waited` samples into its offset wait, waits on.
    static bool isWaitingForOffset (int cycleLength, float offsetFraction, int waited)
    {
        return (float) (cycleLength - 1) * offsetFraction > (float) waited;
    }

private:
    // Floats from here up no longer convert to int.
    static constexpr float intLimit = 2147483648.0f;
    static bool fitsInt (float value) { return value > -intLimit && value < intLimit; }

    int noteDivisionLength (int index) const { return noteDivisionLength (index, bpm, sampleRate); }
    CrossfadeRamp& ramp (RampPair pairRamps, int parity) { return ramps[(size_t) (pairRamps + parity)]; }
    void resetRamps (RampPair pairRamps);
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
    Conversion offsetFraction { fractionOfPercent };
    Conversion shapeFraction { fractionOfPercent };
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

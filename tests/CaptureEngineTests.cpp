/*
 * Tests CaptureEngine on its own, without the processor. It checks the note-division lengths the
 * engine derives from tempo and sample rate, and the 10 ms CrossfadeRamp. Through SteppedEngine it
 * follows a cycle sample by sample: where capture starts and stops, the midpoint crossfade,
 * offset, slice and the on/off fades. It also checks how a stopped transport and new or unusable
 * tempos are handled, and that stereo matches two mono engines. Expected values are worked out for
 * 120 BPM and 44.1 kHz unless a case sets others, and most outputs are compared with exact float
 * equality.
 */
#include "CaptureEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
struct EngineSettings
{
    int speed = 7;
    int refresh = 16;
    float depth = 100.0f;
    float shape = 50.0f;
    float offset = 0.0f;
    float slice = 0.0f;
    bool on = true;
};

// Runs an engine one sample per block, so the fields can be watched at every step.
struct SteppedEngine
{
    // As in the plug-in, the mirrors hold the settings before a prepare (whose cycle takes its
    // lengths from them) and again right after it.
    SteppedEngine (double sampleRate, int channels, const EngineSettings& settings = {})
    {
        apply (settings);
        engine.prepare (sampleRate, channels);
        apply (settings);
    }

    void apply (const EngineSettings& s)
    {
        engine.isOn = s.on;
        engine.speedIndex = s.speed;
        engine.refreshIndex = s.refresh;
        engine.depthPercent = s.depth;
        engine.shapePercent = s.shape;
        engine.offsetPercent = s.offset;
        engine.slicePercent = s.slice;
    }

    // Processes one sample on every channel; returns the mono output.
    float step (float input, float bpm = 120.0f, bool playing = true)
    {
        // An engine with no channels yet still gets a one-channel block, so step never builds an
        // empty buffer.
        juce::AudioBuffer<float> block (engine.numChannels > 0 ? engine.numChannels : 1, 1);
        for (int c = 0; c < block.getNumChannels(); ++c)
            block.setSample (c, 0, input);
        engine.process (block, bpm, playing);
        return block.getSample (0, 0);
    }

    CaptureEngine engine;
};

// Each input sample carries its own index scaled by 1e-6, so an output sample can be traced back
// to the position it was read from.
float ramp (int n) { return (float) n * 1.0e-6f; }
} // namespace

TEST (CaptureEngine, NoteDivisionLengthsFollowTempoAndSampleRate)
{
    // Each entry is the capture length for speed index 0 to 19 at 120 BPM, where a quarter note is
    // 22050 samples. Index 7 gives 5512, truncated from 5512.5, and index 19 gives 176400, eight
    // quarters.
    const std::array<int, 20> at120And44k { 918, 1378, 2067, 1837, 2756, 4134, 3675, 5512, 8268, 7350,
                                            11025, 16537, 14700, 22050, 33075, 29400, 44100, 66150, 88200, 176400 };
    for (int index = 0; index < 20; ++index)
    {
        CaptureEngine engine;
        engine.speedIndex = index;
        // speedIndex is set before prepare because prepare sizes the capture buffer from the
        // current settings.
        engine.prepare (44100.0, 1);
        EXPECT_EQ (engine.captureBuffer.getNumSamples(), at120And44k[(size_t) index]) << "index " << index;
    }

    struct Case { double sampleRate; float bpm; int index; int expected; };
    // Worked cases: 48 kHz at 120 BPM gives 6000 for index 7, 90 BPM stretches 5512.5 by 120/90 to
    // 7350, and 96 kHz doubles 176400 to 384000 for the longest index. With refresh on the same
    // index, refreshLength equals the capture length.
    for (const auto& c : { Case { 48000.0, 120.0f, 7, 6000 }, Case { 44100.0, 90.0f, 7, 7350 },
                           Case { 96000.0, 120.0f, 19, 384000 } })
    {
        CaptureEngine engine;
        engine.bpm = c.bpm;
        engine.speedIndex = c.index;
        engine.refreshIndex = c.index;
        engine.prepare (c.sampleRate, 2);
        EXPECT_EQ (engine.captureBuffer.getNumSamples(), c.expected);
        EXPECT_EQ (engine.captureBuffer.getNumChannels(), 2);
        EXPECT_EQ (engine.refreshLength, c.expected);
    }
}

TEST (CaptureEngine, RampBlendsOverTenMillisecondsThenHoldsTarget)
{
    struct Case { float sampleRate; int length; };
    // The ramp lasts one hundredth of the sample rate. At 99 Hz that rounds down to zero steps, so
    // the ramp returns its target at once.
    for (const auto& c : { Case { 44100.0f, 441 }, Case { 48000.0f, 480 }, Case { 96000.0f, 960 }, Case { 99.0f, 0 } })
    {
        CrossfadeRamp r;
        r.sampleRate = c.sampleRate;
        for (int k = 0; k < c.length; ++k)
        {
            const float t = (float) k / (float) c.length;
            // At step k the output is the straight blend with weight k/length, so step 0 returns
            // the start value exactly.
            ASSERT_EQ (r.process (2.0f, 6.0f), (1.0f - t) * 2.0f + t * 6.0f) << "step " << k;
        }
        EXPECT_EQ (r.process (2.0f, 6.0f), 6.0f);
        EXPECT_TRUE (r.isFinished);
        // Once finished the ramp follows whatever target it is given, here 7 instead of 6.
        EXPECT_EQ (r.process (2.0f, 7.0f), 7.0f);

        r.reset();
        // reset makes the ramp start again from the start value, except when there are zero steps.
        EXPECT_EQ (r.process (2.0f, 6.0f), c.length > 0 ? 2.0f : 6.0f);
    }
}

// 120 BPM, 44.1 kHz, "1/16" captured every "1/2": 5511 captured samples per 44100-sample cycle,
// the midpoint crossfade over write positions 2535 to 2975.
TEST (CaptureEngine, WorkedCycleCapturesAndCrossfadesWhereExpected)
{
    SteppedEngine run (44100.0, 1);
    auto& engine = run.engine;

    for (int cycle = 0; cycle < 2; ++cycle)
    {
        int captured = 0;
        int crossfadeStart = -1, crossfadeEnd = -1;

        const auto& crossfade = engine.ramps[CaptureEngine::midpointCrossfade];

        for (int n = 0; n < 44100; ++n)
        {
            // On the first step the previous values are forced to their starting state, because
            // the counters still hold the previous cycle's end.
            const int before = n == 0 ? 0 : engine.writePos;
            const bool wasFinished = n == 0 ? false : crossfade.isFinished;
            const int crossfadeStepsBefore = n == 0 ? 0 : crossfade.stepCount;
            run.step (0.1f);
            // Capture progress is measured as the growth of writePos during the step, so a wrap of
            // writePos at a new cycle is not counted as capture.
            captured += engine.writePos - before;

            // The crossfade's first step marks its start and its finishing step marks its end.
            // Both are recorded as write positions, which gives 2535 = 2756 − 221 around the
            // 5512-sample midpoint.
            if (crossfade.stepCount == 1 && crossfadeStepsBefore == 0)
                crossfadeStart = before;
            if (crossfade.isFinished && ! wasFinished)
                crossfadeEnd = before - 1;
        }

        EXPECT_EQ (captured, 5511);
        EXPECT_EQ (engine.writePos, 5511);
        EXPECT_EQ (crossfadeStart, 2535);
        EXPECT_EQ (crossfadeEnd, 2975);
        // The second pass confirms that the counters restart, so every cycle repeats the same
        // marks.
        EXPECT_EQ (engine.sampleCounter, 44100);
    }
}

// The trailing read's position, recovered from the output of a linear input through the known
// crossfade weight and the drive; it steps back at the midpoint unless shape is 100.
TEST (CaptureEngine, TrailingReadStepsBackAtTheMidpoint)
{
    struct Case { float shape; double before; double after; };
    // At the last crossfade step, 2755, and at the midpoint sample, 2756, the recovered trailing
    // read jumps back by about 207 samples at shape 50 and 413 at shape 0, but hardly moves at
    // shape 100.
    for (const auto& c : { Case { 50.0f, 1998.06, 1791.52 }, Case { 0.0f, 2204.80, 1791.81 },
                           Case { 100.0f, 1791.10, 1791.23 } })
    {
        EngineSettings settings;
        settings.shape = c.shape;
        SteppedEngine run (44100.0, 1, settings);

        std::vector<float> out;
        for (int n = 0; n <= 2756; ++n)
            out.push_back (run.step (ramp (n)));

        // The replay read sits at index 0 (silence) on both sides, so the blend only scales the trailing read.
        auto position = [&] (int v)
        {
            // The midpoint crossfade weight falls linearly from 1 at write position 2535 over 441
            // steps.
            const double weight = 1.0 - (double) (v - 2535) / 441.0;
            // Undoes the tanh drive with atanh, removes the drive gain 10^0.15 and the crossfade
            // weight, then divides by the ramp's 1e-6 per sample to get a sample position.
            return std::atanh ((double) out[(size_t) v]) / std::pow (10.0, 0.15) / weight / 1.0e-6;
        };

        EXPECT_NEAR (position (2755), c.before, 0.02) << "shape " << c.shape;
        EXPECT_NEAR (position (2756), c.after, 0.02) << "shape " << c.shape;
    }
}

TEST (CaptureEngine, OffsetDelaysTheCaptureWithinTheCycle)
{
    struct Case { float offset; int firstCaptured; int captured; };
    // Offset delays the capture by that share of the 44100-sample cycle: 50 starts it at 22050,
    // and 100 at 44099, leaving room for one sample.
    for (const auto& c : { Case { 0.0f, 0, 5511 }, Case { 50.0f, 22050, 5511 }, Case { 100.0f, 44099, 1 } })
    {
        EngineSettings settings;
        settings.offset = c.offset;
        SteppedEngine run (44100.0, 1, settings);

        int first = -1, captured = 0;
        for (int n = 0; n < 44100; ++n)
        {
            const int before = run.engine.writePos;
            run.step (0.25f);
            if (run.engine.writePos != before && first < 0)
                first = n;
            captured += run.engine.writePos - before;
        }

        EXPECT_EQ (first, c.firstCaptured) << "offset " << c.offset;
        EXPECT_EQ (captured, c.captured) << "offset " << c.offset;
        run.step (0.25f);
        EXPECT_EQ (run.engine.sampleCounter, 1) << "a new cycle starts after 44100 samples";
    }
}

TEST (CaptureEngine, SpeedLongerThanRefreshOnlyEverTrails)
{
    EngineSettings settings;
    settings.speed = 19;
    settings.refresh = 7;
    SteppedEngine run (44100.0, 1, settings);

    // Refresh index 7 restarts the cycle every 5512 samples, so the 176400-sample capture never
    // writes far enough to reach its crossfade at 88200 − 221 = 87979.
    for (int n = 0; n < 5512 * 3; ++n)
    {
        run.step (0.25f);
        ASSERT_LT (run.engine.writePos, 87979) << "the midpoint crossfade is never reached";
        ASSERT_EQ (run.engine.ramps[CaptureEngine::midpointCrossfade].stepCount, 0);
    }
    EXPECT_EQ (run.engine.captureBuffer.getNumSamples(), 176400);
    EXPECT_EQ (run.engine.writePos, 5512);
}

TEST (CaptureEngine, StoppedTransportLeavesTheBlockUntouchedAndRewinds)
{
    // Non-default settings and 30000 running samples put the counters, ramps and tempo away from
    // their reset values before the stop.
    SteppedEngine run (44100.0, 2, { 9, 13, 40.0f, 70.0f, 10.0f, -30.0f, true });
    for (int n = 0; n < 30000; ++n)
        run.step (std::sin ((float) n * 0.01f));

    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-2.0f, 2.0f);
    juce::AudioBuffer<float> block (2, 777), original (2, 777);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 777; ++i)
            block.setSample (c, i, noise (random));
    original.makeCopyOf (block);

    // The stop comes with 95 BPM, which the later check shows is not stored.
    run.engine.process (block, 95.0f, false);

    // memcmp compares bit for bit, so even an exact rewrite of the same values would pass, but any
    // gain or fade would not.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (0, std::memcmp (block.getReadPointer (c), original.getReadPointer (c), 777 * sizeof (float)));

    EXPECT_EQ (run.engine.writePos, 0);
    EXPECT_EQ (run.engine.sampleCounter, 0);
    EXPECT_EQ (run.engine.offsetCounter, 0);
    EXPECT_EQ (run.engine.bpm, 120.0f) << "a stopped transport stores no tempo";
    // Only the ramps from midpointCrossfade up to, but not including, fadeIn are checked for a
    // restart.
    for (int i = CaptureEngine::midpointCrossfade; i < CaptureEngine::fadeIn; ++i)
        EXPECT_EQ (run.engine.ramps[(size_t) i].stepCount, 0) << "the cycle's ramps restart";

    // The first running sample is sample 0 of a new cycle, captured at once with offset 0.
    run.apply ({});
    run.step (0.5f);
    EXPECT_EQ (run.engine.writePos, 1);
    EXPECT_EQ (run.engine.sampleCounter, 1);
}

TEST (CaptureEngine, TempoIsStoredOnlyWhenItsHundredthsChange)
{
    struct Case { float next; float stored; };
    // Only the running cycle's first sample can store a new tempo. Here it changes mid-cycle, so
    // bpm changes only when the hundredths differ. 120.004 shares 120's hundredths and is dropped,
    // while 119.999 falls in the hundredth below and is stored.
    for (const auto& c : { Case { 121.0f, 121.0f }, Case { 120.004f, 120.0f }, Case { 119.999f, 119.999f } })
    {
        SteppedEngine run (44100.0, 1);
        for (int n = 0; n < 1000; ++n)
            run.step (0.1f);
        run.step (0.1f, c.next);
        EXPECT_EQ (run.engine.bpm, c.stored);
        EXPECT_EQ (run.engine.refreshLength, 44100) << "the running cycle keeps its lengths";
    }
}

TEST (CaptureEngine, FirstCycleKeepsThePreviousTempoAndTheSecondTakesTheHosts)
{
    SteppedEngine run (44100.0, 1);
    // The first sample starts a cycle, but that cycle's lengths were fixed by prepare at 120 BPM,
    // so the buffer stays 5512.
    run.step (0.1f, 90.0f);
    EXPECT_EQ (run.engine.captureBuffer.getNumSamples(), 5512);

    for (int n = 1; n <= 44100; ++n)
        run.step (0.1f, 90.0f);
    // The next cycle start takes 90 BPM: 5512.5 × 120/90 gives 7350, and 44100 × 120/90 gives
    // 58800.
    EXPECT_EQ (run.engine.captureBuffer.getNumSamples(), 7350);
    EXPECT_EQ (run.engine.refreshLength, 58800);
}

// A tempo that is not a number, not positive, or so slow that a length leaves the int range
// never reaches a conversion: the engine keeps its last tempo.
TEST (CaptureEngine, UnusableHostTemposAreIgnored)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float tempo : { 0.0f, -1.0f, -inf, inf, std::numeric_limits<float>::quiet_NaN(), 1.0e-6f, 1.0e9f, 3.0e38f })
    {
        SteppedEngine run (44100.0, 2);
        // The first step stores 97 BPM. After 45000 more samples a new cycle has begun with it:
        // 44100 × 60/97/4 is 6819.07, truncated to 6819.
        run.step (0.1f, 97.0f);
        for (int n = 0; n < 45000; ++n)
            run.step (0.1f, tempo);
        EXPECT_EQ (run.engine.bpm, 97.0f) << "tempo " << tempo;
        EXPECT_EQ (run.engine.captureBuffer.getNumSamples(), 6819);
    }
}

TEST (CaptureEngine, SwitchingOffFadesToSilenceAndBackOn)
{
    EngineSettings settings;
    settings.offset = 100.0f; // nothing captured until the last sample of the cycle
    // Because nothing is captured, the output during the fades shows only the power ramp applied
    // to the input.
    SteppedEngine run (44100.0, 1, settings);

    // Prepare starts a 441-sample fade-in, which has to end before switching off so the fade-out
    // starts from full level.
    for (int n = 0; n < 441; ++n)
        run.step (0.5f); // the fade-in after prepare

    run.engine.isOn = false;
    for (int k = 0; k < 441; ++k)
        ASSERT_EQ (run.step (0.5f), (1.0f - (float) k / 441.0f) * 0.5f) << "fade-out step " << k;
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ (run.step (0.5f), 0.0f);

    run.engine.isOn = true;
    for (int k = 0; k < 441; ++k)
        ASSERT_EQ (run.step (0.5f), (float) k / 441.0f * 0.5f) << "fade-in step " << k;
    // After the fade-in the constant input passes at full level, since there is still no capture
    // to replay.
    EXPECT_EQ (run.step (0.5f), 0.5f);
}

// Slice chooses which part of each capture is driven and which is dry.
TEST (CaptureEngine, SliceGatesTheCaptureAgainstTheDryInput)
{
    // Full depth drives by 10^0.15 before tanh, which is the output expected where the effect is
    // fully in.
    const float drivenAtStart = std::tanh (std::pow (10.0f, 0.15f) * 0.3f);

    struct Case { float slice; float firstOutput; int dryFrom; int dryTo; };
    for (const auto& c : { Case { 0.0f, 0.3f, -1, -1 },          // fades into the effect, never dry again
                           Case { 100.0f, drivenAtStart, 441, 2756 }, // first half fades to dry
                           Case { -100.0f, 0.3f, 2756 + 441, 5511 } }) // second half fades to dry
    {
        EngineSettings settings;
        settings.slice = c.slice;
        SteppedEngine run (44100.0, 1, settings);
        // A zero input during the first cycle makes the captured audio silent, so in cycle two
        // only the dry/driven gate shapes the output.
        for (int n = 0; n < 441; ++n)
            run.step (0.0f); // let the power fade-in finish; no capture yet
        run.engine.offsetPercent = 0.0f;
        run.engine.refreshIndex = 16;

        for (int n = 441; n < 44100; ++n)
            run.step (0.0f);

        // Cycle two starts here with a constant input.
        std::vector<float> out;
        for (int n = 0; n < 5511; ++n)
            out.push_back (run.step (0.3f));

        EXPECT_EQ (out[0], c.firstOutput) << "slice " << c.slice;
        for (int v = 0; v < 5511; ++v)
        {
            const bool dry = v >= c.dryFrom && v < c.dryTo;
            if (dry)
            {
                ASSERT_EQ (out[(size_t) v], 0.3f) << "slice " << c.slice << " at " << v;
            }
            else if (c.slice == 0.0f && v >= 441)
            {
                ASSERT_NE (out[(size_t) v], 0.3f) << "slice 0 is no bypass, at " << v;
            }
        }
    }
}

TEST (CaptureEngine, TinyCaptureBufferPassesTheInput)
{
    CaptureEngine engine;
    // At 100000 BPM, speed index 0 is a single sample, which leaves no room to capture: writePos
    // stays 0 and the input passes.
    engine.bpm = 100000.0f; // "1/64 T" lasts a single sample
    engine.speedIndex = 0;
    engine.prepare (44100.0, 1);
    // Set again after prepare, as SteppedEngine does for its mirrors.
    engine.speedIndex = 0;
    ASSERT_EQ (engine.captureBuffer.getNumSamples(), 1);

    juce::AudioBuffer<float> block (1, 2000);
    for (int i = 0; i < 2000; ++i)
        block.setSample (0, i, 0.25f);
    engine.process (block, 100000.0f, true);

    EXPECT_EQ (engine.writePos, 0);
    EXPECT_EQ (block.getSample (0, 1999), 0.25f);
    // The first output is 0 because the fade-in after prepare starts at zero, even when the input
    // is passed through.
    EXPECT_EQ (block.getSample (0, 0), 0.0f) << "the fade-in after prepare still applies";
}

TEST (CaptureEngine, StereoEqualsTwoMonoEngines)
{
    const EngineSettings settings { 9, 13, 37.0f, 81.0f, 20.0f, -45.0f, true };
    CaptureEngine stereo, left, right;
    for (auto* e : { &stereo, &left, &right })
    {
        // All three engines are prepared before the settings are applied. Since they are set up
        // the same way, any difference comes from how the channels are handled.
        e->prepare (48000.0, e == &stereo ? 2 : 1);
        e->speedIndex = settings.speed;
        e->refreshIndex = settings.refresh;
        e->depthPercent = settings.depth;
        e->shapePercent = settings.shape;
        e->offsetPercent = settings.offset;
        e->slicePercent = settings.slice;
    }

    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (int block = 0; block < 300; ++block)
    {
        // isOn toggles every 40 blocks, so the fades are compared across channels as well.
        const bool on = (block / 40) % 2 == 0;
        for (auto* e : { &stereo, &left, &right })
            e->isOn = on;

        juce::AudioBuffer<float> both (2, 512), l (1, 512), r (1, 512);
        for (int i = 0; i < 512; ++i)
        {
            both.setSample (0, i, noise (random));
            both.setSample (1, i, noise (random));
        }
        l.copyFrom (0, 0, both, 0, 0, 512);
        r.copyFrom (0, 0, both, 1, 0, 512);

        stereo.process (both, 133.0f, true);
        left.process (l, 133.0f, true);
        right.process (r, 133.0f, true);

        // Each stereo channel must match its mono twin bit for bit, which rules out any state
        // shared between channels.
        ASSERT_EQ (0, std::memcmp (both.getReadPointer (0), l.getReadPointer (0), 512 * sizeof (float))) << block;
        ASSERT_EQ (0, std::memcmp (both.getReadPointer (1), r.getReadPointer (0), 512 * sizeof (float))) << block;
    }
}

#include "ProcessorFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Whatever a host or a user sends: no crash, no hang, nothing read or written outside a buffer
// (the sanitizer build checks that), and output that is finite whenever the input has been.
namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

struct Settings
{
    const char* name;
    std::vector<std::pair<const juce::String*, float>> values;
};

// Every parameter at an end of its range at once; the first two are the longest capture in the
// shortest cycle with the capture starting at the cycle's last sample.
std::vector<Settings> extremeSettings()
{
    using namespace ParameterIds;
    return {
        { "2 BARS in 1/64 T, offset 100, slice -100",
          { { &on, 1.0f }, { &speed, 19.0f }, { &refresh, 0.0f }, { &depth, 0.0f }, { &shape, 0.0f }, { &offset, 100.0f },
            { &slice, -100.0f }, { &input, 24.0f }, { &mix, 100.0f }, { &output, 24.0f } } },
        { "2 BARS in 1/64 T, offset 100, slice 100",
          { { &on, 1.0f }, { &speed, 19.0f }, { &refresh, 0.0f }, { &depth, 100.0f }, { &shape, 100.0f }, { &offset, 100.0f },
            { &slice, 100.0f }, { &input, -24.0f }, { &mix, 0.0f }, { &output, -24.0f } } },
        { "1/64 T in 2 BARS, switched off",
          { { &on, 0.0f }, { &speed, 0.0f }, { &refresh, 19.0f }, { &depth, 100.0f }, { &shape, 0.0f }, { &offset, 0.0f },
            { &slice, 100.0f }, { &input, 24.0f }, { &mix, 50.0f }, { &output, 24.0f } } },
    };
}

void apply (ProcessorFixture& fixture, const Settings& settings)
{
    for (const auto& [id, value] : settings.values)
        fixture.set (*id, value);
}

// Holds the stored tempo sane and the capture within its storage limit.
void expectSaneEngine (const CaptureEngine& engine, const std::string& context)
{
    EXPECT_TRUE (std::isfinite (engine.bpm) && engine.bpm > 0.0f) << context;
    EXPECT_LE (engine.captureBuffer.getNumSamples(), CaptureEngine::maxCaptureLength) << context;
    EXPECT_LE (engine.writePos, juce::jmax (0, engine.captureBuffer.getNumSamples() - 1)) << context;
}
} // namespace

// Every host tempo at every sample rate, the degenerate ones included. A running block stores the
// tempo where it is usable, a stopped one starts the next cycle from it.
TEST (HostileInput, AnyTempoAtAnySampleRateWithExtremeSettings)
{
    const float tempos[] = { 0.0f, -1.0f, notANumber, infinity, -infinity, 1.0e-6f, 1.0e9f, 20.0f, 999.0f };
    const double sampleRates[] = { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0,
                                   176400.0, 192000.0, 352800.0, 384000.0, 0.0, 1.0 };

    for (int channels : { 1, 2 })
        for (const auto& settings : extremeSettings())
            for (double sampleRate : sampleRates)
                for (float tempo : tempos)
                {
                    const auto context = std::string (settings.name) + ", " + std::to_string (channels) + " channels at "
                                         + std::to_string (sampleRate) + " Hz, " + std::to_string (tempo) + " BPM";
                    const auto input = noise (channels, 512, 13);
                    ProcessorFixture fixture (channels, sampleRate, 512);
                    apply (fixture, settings);
                    fixture.playHead.bpm = (double) tempo;

                    for (int block = 0; block < 8; ++block)
                    {
                        fixture.playHead.isPlaying = block != 1;
                        ASSERT_TRUE (finiteAndInRange (fixture.process (input))) << context << ", block " << block;
                    }
                    expectSaneEngine (fixture.processor.engine, context);
                }
}

// A host may prepare one instance again and again. At a degenerate rate the capture keeps the
// buffer of the rate before and the cycle restarts at every sample; that must still cost no more
// than the samples it captures.
TEST (HostileInput, PreparedAgainAtEverySampleRateInTurn)
{
    for (const auto& settings : extremeSettings())
    {
        ProcessorFixture fixture (2, 384000.0, 65536);
        apply (fixture, settings);

        for (double sampleRate : { 384000.0, 0.0, 48000.0, 1.0, 8000.0, 0.0, 384000.0, 1.0 })
        {
            const auto context = std::string (settings.name) + " prepared again at " + std::to_string (sampleRate) + " Hz";
            fixture.processor.prepareToPlay (sampleRate, 65536);

            for (int block = 0; block < 4; ++block)
                ASSERT_TRUE (finiteAndInRange (fixture.process (noise (2, 65536, (unsigned) block)))) << context;
            expectSaneEngine (fixture.processor.engine, context);
        }
    }
}

// Cut into any block sizes, announced or not, a running stream comes out the same: tempo and
// play state are the only things read per block.
TEST (HostileInput, AnyBlockSizeGivesTheSameStream)
{
    constexpr int length = 140000;

    for (int channels : { 1, 2 })
        for (const auto& settings : extremeSettings())
        {
            const auto input = noise (channels, length, 17);
            juce::AudioBuffer<float> expected;

            // Block sizes are used in turn; empty blocks come in between as hosts send them.
            struct Case { int announced; std::vector<int> sizes; };
            for (const auto& c : { Case { 65536, { 65536 } }, Case { 512, { 1 } }, Case { 512, { 3 } }, Case { 4096, { 4096 } },
                                   Case { 64, { 4096 } }, Case { 1, { 65536 } }, Case { 0, { 3000 } }, Case { 512, { 0, 512, 0, 7 } } })
            {
                const auto context = std::string (settings.name) + ", " + std::to_string (channels) + " channels, blocks of "
                                     + std::to_string (c.sizes.back()) + " announced as " + std::to_string (c.announced);
                ProcessorFixture fixture (channels, 44100.0, c.announced);
                apply (fixture, settings);
                fixture.playHead.bpm = 133.0;

                auto output = input;
                for (int start = 0, n = 0; start < length; ++n)
                {
                    const int size = juce::jmin (c.sizes[(size_t) n % c.sizes.size()], length - start);
                    juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), channels, start, size);
                    fixture.processor.processBlock (view, fixture.midi);
                    start += size;
                }

                ASSERT_TRUE (finiteAndInRange (output)) << context;
                if (expected.getNumSamples() == 0)
                    expected = output;
                else
                    EXPECT_TRUE (identical (output, expected)) << context;
            }
        }
}

// Silence, a full-scale square, denormals and samples far beyond full scale: the output stays
// finite, within full scale and free of denormals.
TEST (HostileInput, ExtremeButFiniteSignals)
{
    struct Signal { const char* name; float (*sample) (int index, int channel); };
    const Signal signals[] = {
        { "silence", [] (int, int) { return 0.0f; } },
        { "full-scale square", [] (int i, int c) { return (i / 37 + c) % 2 == 0 ? 1.0f : -1.0f; } },
        { "denormals", [] (int i, int c) { return (i + c) % 2 == 0 ? 1.0e-40f : -std::numeric_limits<float>::denorm_min(); } },
        { "far beyond full scale", [] (int i, int) { return i % 3 == 0 ? 3.0e38f : -1.0e30f; } },
        { "infinities", [] (int i, int c) { return (i + c) % 2 == 0 ? infinity : -infinity; } },
    };

    for (const auto& settings : extremeSettings())
        for (const auto& signal : signals)
            for (bool playing : { true, false })
            {
                const auto context = std::string (settings.name) + ", " + signal.name + (playing ? ", playing" : ", stopped");
                ProcessorFixture fixture (2, 44100.0, 1024);
                apply (fixture, settings);
                fixture.playHead.isPlaying = playing;

                juce::AudioBuffer<float> block (2, 1024);
                for (int n = 0; n < 200; ++n)
                {
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < 1024; ++i)
                            block.setSample (c, i, signal.sample (n * 1024 + i, c));

                    const auto output = fixture.process (block);
                    ASSERT_TRUE (finiteAndInRange (output)) << context;
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < 1024; ++i)
                            ASSERT_NE (std::fpclassify (output.getSample (c, i)), FP_SUBNORMAL) << context;
                }
            }
}

// NaN input can only be passed on: it is captured, and the capture is cleared at the next cycle
// start. Once the input is finite again the output is finite within one cycle.
TEST (HostileInput, NotANumberInputClearsWithinOneCycle)
{
    const float poison[] = { notANumber, -notANumber, infinity, -infinity };

    // Besides the extremes, a long capture replayed fully wet, where captured NaN is heard on.
    auto settingsTable = extremeSettings();
    settingsTable.push_back ({ "1/4 in 1 BAR, fully wet",
                               { { &ParameterIds::speed, 13.0f }, { &ParameterIds::refresh, 18.0f }, { &ParameterIds::mix, 100.0f } } });

    for (const auto& settings : settingsTable)
        for (double sampleRate : { 8000.0, 44100.0, 384000.0 })
            for (bool playing : { true, false })
            {
                const auto context = std::string (settings.name) + " at " + std::to_string (sampleRate) + " Hz"
                                     + (playing ? ", playing" : ", stopped");
                ProcessorFixture fixture (2, sampleRate, 512);
                apply (fixture, settings);
                fixture.playHead.bpm = 999.0;

                // A running block stores the tempo and a stopped one starts a cycle with its
                // lengths; then a stretch of poisoned input.
                fixture.process (noise (2, 512, 1));
                fixture.playHead.isPlaying = false;
                fixture.process (noise (2, 512, 2));
                fixture.playHead.isPlaying = playing;

                auto hostile = noise (2, 512, 99);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; i += 3)
                        hostile.setSample (c, i, poison[(size_t) (i / 3) % 4]);
                for (int n = 0; n < 4; ++n)
                    fixture.process (hostile);

                const int cycle = fixture.processor.engine.refreshLength;
                int processed = 0, lastNonFinite = -1;
                while (processed < cycle + 2048)
                {
                    const auto output = fixture.process (noise (2, 512, (unsigned) processed));
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < 512; ++i)
                            if (! std::isfinite (output.getSample (c, i)))
                                lastNonFinite = processed + i;
                    processed += 512;
                }

                EXPECT_LT (lastNonFinite, playing ? cycle : 0) << context;
                if (playing && &settings == &settingsTable.back())
                {
                    EXPECT_GT (lastNonFinite, 0) << context << ": the captured NaN is heard after the input turned finite";
                }
            }
}

// Calls that JUCE's wrappers never make but a host of the bare processor might: no prepare at
// all, a buffer with fewer or more channels than the layout.
TEST (HostileInput, UnpreparedProcessorAndMismatchedChannelCounts)
{
    for (bool prepared : { true, false })
        for (int bufferChannels : { 0, 1, 2, 3 })
        {
            const auto context = std::string (prepared ? "prepared" : "never prepared") + ", "
                                 + std::to_string (bufferChannels) + " channels for a stereo layout";
            SpindrelAudioProcessor processor;
            ManualPlayHead playHead;
            processor.setPlayHead (&playHead);
            if (prepared)
                processor.prepareToPlay (44100.0, 256);

            juce::MidiBuffer midi;
            for (int n = 0; n < 400; ++n)
            {
                playHead.isPlaying = n % 100 < 80;
                auto block = noise (bufferChannels, 256, (unsigned) n);
                processor.processBlock (block, midi);
                ASSERT_TRUE (finiteAndInRange (block)) << context;
            }
        }
}

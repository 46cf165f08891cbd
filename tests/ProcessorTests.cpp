/*
 * Tests for the plug-in's processor as a host drives it: gain staging and clipping, the dry/wet
 * mix, behaviour without a play head, position or tempo, long and empty blocks, accepted bus
 * layouts, the on switch threshold, the engine's parameter mirrors and the processor's
 * self-description. Most tests build a fresh ProcessorFixture for each case, so no engine state
 * carries over from one case to the next.
 */
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

// With the transport stopped the engine's copy equals the dry path, so only the gain stages shape the sound.
TEST (Processor, GainStagesClipAndSoftenWhateverTheMix)
{
    struct Case { float input; float output; };
    for (float mix : { 0.0f, 37.0f, 100.0f })
    {
        // A new fixture for each mix value, so state from the previous mix cannot affect the
        // expected outputs.
        ProcessorFixture fixture;
        fixture.playHead.isPlaying = false;
        fixture.set (ParameterIds::mix, mix);

        // Each single-sample input has a fixed expected output; 5.0e-5 absorbs float rounding in
        // the curve.
        for (const auto& c : { Case { 0.5f, 0.6724f }, Case { 1.0f, 0.8845f }, Case { -0.25f, -0.38114f }, Case { 0.0f, 0.0f } })
            EXPECT_NEAR (fixture.processSample (c.input), c.output, 5.0e-5f) << c.input << " at mix " << mix;

        // Inputs beyond ±1 give exactly the output for ±1, so the signal is clipped before the
        // cubic shaping.
        EXPECT_EQ (fixture.processSample (2.0f), fixture.processSample (1.0f)) << "clipped before the cubic";
        EXPECT_EQ (fixture.processSample (-7.0f), fixture.processSample (-1.0f));
    }
}

TEST (Processor, LoudGainsClipInsteadOfWrapping)
{
    ProcessorFixture fixture;
    // +24 dB on both gains drives the ±0.9 noise far beyond full scale; every output sample must
    // still stay within ±1.
    fixture.set (ParameterIds::input, 24.0f);
    fixture.set (ParameterIds::output, 24.0f);
    const auto out = fixture.process (noise (2, 4096, 5));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ASSERT_LE (std::abs (out.getSample (c, i)), 1.0f);
}

// Mix 0 is the dry path alone; mix 100 the engine's copy alone; in between lies between.
TEST (Processor, MixBlendsDryAndWetPaths)
{
    const auto input = noise (2, 512, 11);
    std::map<float, std::vector<juce::AudioBuffer<float>>> outputs;
    for (float mix : { 0.0f, 50.0f, 100.0f })
    {
        ProcessorFixture fixture;
        fixture.set (ParameterIds::mix, mix);
        // The same input block twenty times in a row lets the engine's running state evolve while
        // the input stays fixed.
        for (int block = 0; block < 20; ++block)
            outputs[mix].push_back (fixture.process (input));
    }

    ProcessorFixture stopped;
    stopped.playHead.isPlaying = false;
    int wetDiffers = 0;
    for (int block = 0; block < 20; ++block)
    {
        // The mix-0 output from a playing transport must match a stopped transport's output bit
        // for bit, so the dry path does not depend on the transport.
        EXPECT_TRUE (identical (outputs[0.0f][(size_t) block], stopped.process (input)));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
            {
                const float dry = outputs[0.0f][(size_t) block].getSample (c, i);
                const float wet = outputs[100.0f][(size_t) block].getSample (c, i);
                const float half = outputs[50.0f][(size_t) block].getSample (c, i);
                // At mix 50, each sample must lie between the dry and wet samples at the same
                // position.
                ASSERT_GE (half, std::min (dry, wet));
                ASSERT_LE (half, std::max (dry, wet));
                wetDiffers += dry != wet;
            }
    }
    // 1000 of the 20 × 2 × 512 = 20480 compared samples must differ, so mix 100 is not simply the
    // dry path.
    EXPECT_GT (wetDiffers, 1000) << "the engine's copy is heard at mix 100";
}

TEST (Processor, MissingPlayHeadOrPositionMeansStoppedAt120)
{
    const auto input = noise (2, 512, 2);

    ProcessorFixture stopped;
    stopped.playHead.isPlaying = false;
    const auto expected = stopped.process (input);

    ProcessorFixture noPlayHead;
    noPlayHead.processor.setPlayHead (nullptr);
    ProcessorFixture noPosition;
    noPosition.playHead.hasPosition = false;

    // A missing play head and a play head with no position must both behave exactly like a stopped
    // transport, leaving the sample counter at 0.
    for (auto* fixture : { &noPlayHead, &noPosition })
    {
        EXPECT_TRUE (identical (fixture->process (input), expected));
        EXPECT_EQ (fixture->processor.engine.sampleCounter, 0);
    }

    // A position without a tempo plays at 120.
    ProcessorFixture noTempo;
    // Clearing only the tempo keeps the transport playing, so the counter still advances by the
    // 512 samples of the block.
    noTempo.playHead.bpm = {};
    noTempo.process (input);
    EXPECT_EQ (noTempo.processor.engine.sampleCounter, 512);
    EXPECT_EQ (noTempo.processor.engine.bpm, 120.0f);
}

TEST (Processor, BlocksLongerThanAnnouncedGiveTheSameOutput)
{
    const auto input = noise (2, 8192, 4);

    // Both fixtures get 8192-sample blocks; "pieces" was prepared for 300, so its blocks are
    // longer than announced and must still match the correctly prepared fixture.
    ProcessorFixture whole (2, 48000.0, 8192), pieces (2, 48000.0, 300);
    for (auto* f : { &whole, &pieces })
    {
        f->set (ParameterIds::speed, 4.0f);
        f->set (ParameterIds::refresh, 7.0f);
    }
    // Five blocks, so any difference carried in state across blocks would also show.
    for (int block = 0; block < 5; ++block)
        EXPECT_TRUE (identical (whole.process (input), pieces.process (input)));
}

TEST (Processor, AcceptsMatchingMonoOrStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in; Set out; bool accepted; };
    for (const auto& c : { Case { Set::mono(), Set::mono(), true }, Case { Set::stereo(), Set::stereo(), true },
                           Case { Set::mono(), Set::stereo(), false }, Case { Set::stereo(), Set::mono(), false },
                           Case { Set::disabled(), Set::stereo(), false }, Case { Set::create5point1(), Set::create5point1(), false },
                           Case { Set::quadraphonic(), Set::quadraphonic(), false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // A fresh processor for each layout, so no earlier layout check affects the result.
        SpindrelAudioProcessor processor;
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Processor, SwitchCountsAsOnFromHalfUpwards)
{
    ProcessorFixture fixture;
    auto* on = fixture.processor.valueTreeState.getParameter (ParameterIds::on);
    struct Case { float normalised; bool isOn; };
    for (const auto& c : { Case { 0.5f, true }, Case { 0.4999f, false }, Case { 1.0f, true }, Case { 0.0f, false } })
    {
        // The threshold is inclusive: 0.5 counts as on and 0.4999 as off. Calling
        // updateEngineParameters directly ensures the mirror is read after the change.
        on->setValueNotifyingHost (c.normalised);
        fixture.processor.updateEngineParameters();
        EXPECT_EQ ((bool) fixture.processor.engine.isOn, c.isOn) << c.normalised;
    }
}

TEST (Processor, AnyParameterChangeRewritesAllEngineMirrors)
{
    ProcessorFixture fixture;
    auto& engine = fixture.processor.engine;
    // Every mirror is set to a value no parameter holds (-55, index 0, off), so each field that is
    // rewritten shows it.
    engine.isOn = false;
    engine.speedIndex = 0;
    engine.refreshIndex = 0;
    for (auto* mirror : { &engine.depthPercent, &engine.shapePercent, &engine.offsetPercent, &engine.slicePercent,
                          &engine.inputGainDb, &engine.mixPercent, &engine.outputGainDb })
        *mirror = -55.0f;

    // Changing only slice must rewrite every mirror; the expected values below are the other
    // parameters' defaults, such as speed index 7, refresh index 16 and mix 100.
    fixture.set (ParameterIds::slice, -12.5f);

    EXPECT_TRUE (engine.isOn);
    EXPECT_EQ (engine.speedIndex, 7);
    EXPECT_EQ (engine.refreshIndex, 16);
    EXPECT_EQ (engine.depthPercent, 100.0f);
    EXPECT_EQ (engine.shapePercent, 50.0f);
    EXPECT_EQ (engine.offsetPercent, 0.0f);
    EXPECT_EQ (engine.slicePercent, -12.5f);
    EXPECT_EQ (engine.inputGainDb, 0.0f);
    EXPECT_EQ (engine.mixPercent, 100.0f);
    EXPECT_EQ (engine.outputGainDb, 0.0f);
}

TEST (Processor, DescribesItselfAsASingleProgramEffect)
{
    SpindrelAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Spindrel");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());

    ProcessorFixture fixture;
    // One note-on at sample 3; after processing it must still be in the buffer, so the processor
    // leaves incoming MIDI in place.
    fixture.midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    fixture.process (noise (2, 64, 1));
    EXPECT_EQ (fixture.midi.getNumEvents(), 1);
}

// Hosts send empty blocks to flush parameters; a stopped one still rewinds the engine.
TEST (Processor, EmptyBlocksReachTheEngine)
{
    ProcessorFixture fixture;
    fixture.process (noise (2, 512, 6));
    ASSERT_EQ (fixture.processor.engine.sampleCounter, 512);

    // A zero-length block while playing must leave the counter at 512.
    fixture.process (juce::AudioBuffer<float> (2, 0));
    EXPECT_EQ (fixture.processor.engine.sampleCounter, 512) << "an empty running block changes nothing";

    fixture.playHead.isPlaying = false;
    // A zero-length block with the transport stopped still reaches the engine, which rewinds its
    // counter to 0.
    fixture.process (juce::AudioBuffer<float> (2, 0));
    EXPECT_EQ (fixture.processor.engine.sampleCounter, 0);
}

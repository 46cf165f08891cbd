#include "AllocationCounter.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <thread>

// The host's audio thread: transport starting and stopping, tempos that shorten the capture,
// every parameter but speed automated at every block, blocks of every size up to more than
// announced, and the state saved and restored on another thread meanwhile.
TEST (RealtimeAllocation, ProcessBlockNeitherAllocatesNorReleases)
{
    constexpr int announcedBlockSize = 512;
    ProcessorFixture fixture (2, 48000.0, announcedBlockSize);
    fixture.set (ParameterIds::speed, 19.0f);

    // Every parameter but speed, whose changes may need a longer capture.
    std::vector<juce::RangedAudioParameter*> automated;
    for (const auto* id : { &ParameterIds::on, &ParameterIds::refresh, &ParameterIds::depth, &ParameterIds::shape,
                            &ParameterIds::offset, &ParameterIds::slice, &ParameterIds::input, &ParameterIds::mix,
                            &ParameterIds::output })
        automated.push_back (fixture.processor.valueTreeState.getParameter (*id));

    std::atomic<bool> finished { false };
    std::thread stateThread ([&]
    {
        juce::MemoryBlock state;
        fixture.processor.getStateInformation (state);

        while (! finished)
        {
            fixture.processor.setStateInformation (state.getData(), (int) state.getSize());
            fixture.processor.getStateInformation (state);
        }
    });

    const auto input = noise (2, 3 * announcedBlockSize, 21);
    juce::AudioBuffer<float> audio (2, input.getNumSamples());
    std::mt19937 random (8);
    std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
    const std::array<int, 5> blockSizes { announcedBlockSize, 1, 0, 1000, 3 * announcedBlockSize };
    const std::array<double, 6> shorteningTempos { 120.0, 133.0, 150.0, 175.5, 240.0, 999.0 };
    std::vector<float> values (automated.size());

    AllocationCounter counter;
    for (int block = 0; block < 6000; ++block)
    {
        const int blockSize = blockSizes[(size_t) block % blockSizes.size()];
        for (int c = 0; c < 2; ++c)
            audio.copyFrom (c, 0, input, c, 0, blockSize);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, blockSize);
        for (auto& value : values)
            value = normalised (random);

        counter.measure ([&]
        {
            fixture.playHead.isPlaying = (block / 150) % 5 != 4;
            fixture.playHead.bpm = shorteningTempos[(size_t) (block / 400) % shorteningTempos.size()];
            for (size_t i = 0; i < automated.size(); ++i)
                automated[i]->setValueNotifyingHost (values[i]);
            fixture.processor.processBlock (view, fixture.midi);
        });
        fixture.playHead.advance (blockSize);
    }

    finished = true;
    stateThread.join();

    EXPECT_EQ (counter.allocations(), 0) << "the first of " << counter.firstAllocationSize() << " bytes";
    EXPECT_EQ (counter.releases(), 0);
}

// A capture longer than any since the last prepare allocates once, at its cycle start, and frees
// nothing; growing at least twofold keeps those allocations rare. The next prepare releases the
// outgrown storage.
TEST (RealtimeAllocation, OnlyALongerCaptureAllocatesAndNothingIsFreedWhileProcessing)
{
    CaptureEngine engine;
    engine.prepare (44100.0, 2);
    engine.speedIndex = 19;
    juce::AudioBuffer<float> block (2, 4096);

    // Each tempo plays for more than a cycle, so its lengths are in use by the end.
    struct Step { float bpm; long allocations; int captureLength; };
    for (const auto& step : { Step { 120.0f, 0, 176400 }, Step { 60.0f, 1, 352800 }, Step { 40.0f, 1, 529200 },
                              Step { 30.0f, 0, 705600 }, Step { 130.0f, 0, 162830 }, Step { 35.0f, 0, 604800 } })
    {
        AllocationCounter counter;
        for (int i = 0; i < 2 * engine.captureBuffer.getNumSamples() / block.getNumSamples() + 400; ++i)
        {
            block.clear();
            counter.measure ([&] { engine.process (block, step.bpm, true); });
        }
        EXPECT_EQ (counter.allocations(), step.allocations) << step.bpm << " BPM";
        EXPECT_EQ (counter.releases(), 0) << step.bpm << " BPM";
        EXPECT_EQ (engine.captureBuffer.getNumSamples(), step.captureLength) << step.bpm << " BPM";
    }

    AllocationCounter prepareCounter;
    prepareCounter.measure ([&] { engine.prepare (44100.0, 2); });
    EXPECT_EQ (prepareCounter.releases(), 2) << "the two outgrown storages";
}

// Two bars at 0.02 BPM would be over a billion samples: the capture keeps its previous buffer.
TEST (RealtimeAllocation, ACaptureTooLongToStoreKeepsThePreviousBuffer)
{
    CaptureEngine engine;
    engine.prepare (44100.0, 2);
    engine.speedIndex = 19;
    juce::AudioBuffer<float> block (2, 8192);

    for (int i = 0; i < 12; ++i)
        engine.process (block, 120.0f, true);
    ASSERT_EQ (engine.captureBuffer.getNumSamples(), 176400);

    AllocationCounter counter;
    for (int i = 0; i < 200; ++i)
        counter.measure ([&] { engine.process (block, 0.02f, true); });

    EXPECT_EQ (engine.bpm, 0.02f);
    EXPECT_GT (engine.refreshLength, 100000000) << "the cycle itself follows the tempo";
    EXPECT_EQ (engine.captureBuffer.getNumSamples(), 176400);
    EXPECT_EQ (counter.allocations(), 0);
}

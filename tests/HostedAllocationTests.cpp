#include "AllocationCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

// In the host's process the module's allocations are counted too: the plug-in, JUCE's VST3
// wrapper around it (patches/ removes its per-block copy) and JUCE's VST3 hosting on this side,
// with automation arriving with the block.
TEST (HostedAllocation, ProcessingThroughTheModuleNeitherAllocatesNorReleases)
{
    constexpr int blockSize = 512;
    auto hosted = loadBuiltBundle (48000.0, blockSize);
    ASSERT_NE (hosted, nullptr);
    ASSERT_TRUE (hosted->prepare (2, 48000.0, blockSize));

    // Every parameter but speed, and the bypass the wrapper adds last left alone.
    auto* speed = hosted->findParameter ("Speed");
    speed->setValueNotifyingHost (1.0f);
    std::vector<juce::AudioProcessorParameter*> automated;
    for (auto* parameter : hosted->plugin().getParameters())
        if (parameter != speed && parameter->getName (100) != "Bypass")
            automated.push_back (parameter);

    juce::AudioBuffer<float> block (2, blockSize);
    std::mt19937 random (3);
    std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
    std::vector<float> values (automated.size());
    const std::array<double, 4> shorteningTempos { 120.0, 150.0, 240.0, 999.0 };

    // JUCE's VST3 hosting, on this side, grows its channel lists in its first block.
    block.clear();
    hosted->process (block);

    AllocationCounter counter;
    for (int i = 0; i < 3000; ++i)
    {
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < blockSize; ++s)
                block.setSample (c, s, normalised (random) - 0.5f);
        for (auto& value : values)
            value = normalised (random);

        counter.measure ([&]
        {
            hosted->playHead.isPlaying = (i / 150) % 5 != 4;
            hosted->playHead.bpm = shorteningTempos[(size_t) (i / 400) % shorteningTempos.size()];
            for (size_t p = 0; p < automated.size(); ++p)
                automated[p]->setValueNotifyingHost (values[p]);
            hosted->process (block);
        });
    }

    EXPECT_EQ (counter.allocations(), 0) << "the first of " << counter.firstAllocationSize() << " bytes";
    EXPECT_EQ (counter.releases(), 0);
}

#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <thread>

// The audio thread processes while a host automates every parameter from two threads of its own
// and saves and restores the state on a third. CI runs this under ThreadSanitizer
// (scripts/sanitize.sh thread), which reports any data race on the way.
TEST (Concurrency, ProcessingWhileOtherThreadsAutomateAndSaveAndRestoreState)
{
    ProcessorFixture fixture (2, 44100.0, 256);
    auto& processor = fixture.processor;

    juce::MemoryBlock defaults;
    processor.getStateInformation (defaults);

    std::atomic<bool> finished { false };
    std::vector<std::thread> hostThreads;

    for (unsigned seed : { 1u, 2u })
        hostThreads.emplace_back ([&, seed]
        {
            std::mt19937 random (seed);
            std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
            while (! finished)
                for (auto* parameter : processor.getParameters())
                    parameter->setValueNotifyingHost (normalised (random));
        });

    hostThreads.emplace_back ([&]
    {
        while (! finished)
        {
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            processor.setStateInformation (defaults.getData(), (int) defaults.getSize());
            processor.setStateInformation (saved.getData(), (int) saved.getSize());
        }
    });

    std::thread audioThread ([&]
    {
        const auto input = noise (2, 256, 9);
        for (int block = 0; block < 4000; ++block)
        {
            fixture.playHead.isPlaying = block % 500 < 400;
            const auto output = fixture.process (input);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    ASSERT_LE (std::abs (output.getSample (c, i)), 1.0f);
        }
    });

    audioThread.join();
    finished = true;
    for (auto& thread : hostThreads)
        thread.join();
}

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <thread>

// pluginval-style checks of the built bundle in JUCE's VST3 host, as a DAW drives it.
namespace
{
// The plug-in's own parameters, leaving out the bypass that the wrapper adds last.
std::vector<juce::AudioProcessorParameter*> ownParameters (HostedPlugin& hosted)
{
    auto parameters = hosted.plugin().getParameters();
    return { parameters.begin(), parameters.end() - 1 };
}

void fillWithNoise (juce::AudioBuffer<float>& block, std::mt19937& random)
{
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (c, i, sample (random));
}
} // namespace

// One instance per layout, prepared again at every sample rate and block size; between blocks
// every parameter takes a random value and the host a tempo from the hostile ones. VST3 forbids
// blocks longer than the prepared size, and JUCE's wrapper has no room for them, so the hosted
// blocks are of the prepared size (longer ones are tested in process).
TEST (HostedValidation, EverySampleRateAndBlockSizeWithRandomParametersAndTempos)
{
    const double sampleRates[] = { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0,
                                   176400.0, 192000.0, 352800.0, 384000.0, 0.0, 1.0 };
    const int blockSizes[] = { 0, 1, 3, 4096, 65536 };
    const double tempos[] = { 120.0, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), 1.0e-6, 1.0e9, 20.0, 999.0 };
    std::mt19937 random (5);
    std::uniform_real_distribution<float> normalised (0.0f, 1.0f);

    for (int channels : { 1, 2 })
    {
        auto hosted = loadBuiltBundle (44100.0, 512);
        ASSERT_NE (hosted, nullptr);
        const auto parameters = ownParameters (*hosted);

        for (double sampleRate : sampleRates)
            for (int blockSize : blockSizes)
            {
                const auto context = std::to_string (channels) + " channels at " + std::to_string (sampleRate)
                                     + " Hz in blocks of " + std::to_string (blockSize);
                hosted->plugin().releaseResources();
                ASSERT_TRUE (hosted->prepare (channels, sampleRate, blockSize)) << context;

                juce::AudioBuffer<float> block (channels, blockSize);
                const int numBlocks = juce::jlimit (4, 2000, 20000 / juce::jmax (1, blockSize));

                for (int n = 0; n < numBlocks; ++n)
                {
                    for (auto* parameter : parameters)
                        parameter->setValueNotifyingHost (normalised (random));
                    hosted->playHead.bpm = tempos[(size_t) n % std::size (tempos)];
                    hosted->playHead.isPlaying = n % 10 != 9;

                    fillWithNoise (block, random);
                    hosted->process (block);
                    ASSERT_TRUE (finiteAndInRange (block)) << context << ", block " << n;
                }
            }
    }
}

// The host's audio thread processes, with automation, while its message thread saves and
// restores the state, as VST3 asks of it. Afterwards the state still carries over to a new
// instance.
TEST (HostedValidation, StateSavedAndRestoredWhileProcessing)
{
    auto hosted = loadBuiltBundle (48000.0, 256);
    ASSERT_NE (hosted, nullptr);
    ASSERT_TRUE (hosted->prepare (2, 48000.0, 256));
    const auto parameters = ownParameters (*hosted);

    juce::MemoryBlock defaults;
    hosted->plugin().getStateInformation (defaults);

    std::atomic<bool> finished { false };
    std::atomic<int> badBlocks { 0 };
    std::thread audioThread ([&]
    {
        std::mt19937 random (6);
        std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
        juce::AudioBuffer<float> block (2, 256);

        for (int n = 0; n < 3000; ++n)
        {
            parameters[(size_t) n % parameters.size()]->setValueNotifyingHost (normalised (random));
            hosted->playHead.isPlaying = n % 400 < 300;
            fillWithNoise (block, random);
            hosted->process (block);
            badBlocks += finiteAndInRange (block) ? 0 : 1;
        }
        finished = true;
    });

    int restores = 0;
    while (! finished)
    {
        juce::MemoryBlock saved;
        hosted->plugin().getStateInformation (saved);
        hosted->plugin().setStateInformation (defaults.getData(), (int) defaults.getSize());
        hosted->plugin().setStateInformation (saved.getData(), (int) saved.getSize());
        ++restores;
    }
    audioThread.join();

    EXPECT_EQ (badBlocks, 0);
    EXPECT_GT (restores, 0);

    juce::MemoryBlock last;
    hosted->plugin().getStateInformation (last);
    auto fresh = loadBuiltBundle (48000.0, 256);
    ASSERT_NE (fresh, nullptr);
    fresh->plugin().setStateInformation (last.getData(), (int) last.getSize());
    const auto restored = ownParameters (*fresh);
    // Texts, since the host keeps the value it last sent, which a switch or a choice rounds.
    for (size_t i = 0; i < parameters.size(); ++i)
        EXPECT_EQ (restored[i]->getCurrentValueAsText(), parameters[i]->getCurrentValueAsText()) << parameters[i]->getName (100);
}

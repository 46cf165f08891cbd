/*
 * Runs a fixed number of blocks through either the floor kernel with its default gains and mix or
 * a processor prepared in one named setting, wrapping the synthetic audio around whenever it runs
 * out. It then prints the sample-channels processed, so that instruction counts can be divided by
 * it.
 */
#include "BenchmarkSetup.h"

#include <iostream>

// Feeds a few seconds of audio through processBlock in one benchmarked setting, or through the
// floor kernel, for scripts/callgrind.sh to count instructions in. Prints the sample-channels
// processed; "--list" prints the setting names instead.
//   SpindrelCallgrindRun <setting|floor> <sample rate> <block size> <mono|stereo> [seconds]
int main (int argc, char** argv)
{
    if (argc == 2 && std::string (argv[1]) == "--list")
    {
        for (const auto& setting : benchmarkSettings())
            std::cout << setting.name << "\n";
        return 0;
    }

    if (argc < 5)
    {
        std::cerr << "usage: " << argv[0] << " <setting|" << floorKernelName << "> <sample rate> <block size> <mono|stereo> [seconds]\n";
        return 2;
    }

    const std::string settingName = argv[1];
    // atof and atoi give 0 for text they cannot read, and any channel word but "mono" means
    // stereo.
    const Configuration configuration { std::atof (argv[2]), std::atoi (argv[3]), std::string (argv[4]) == "mono" ? 1 : 2 };
    const double seconds = argc > 5 ? std::atof (argv[5]) : 8.0;
    // Whole blocks only: the default 8 seconds at 48 kHz is 384000 samples, which is 750 blocks of
    // 512.
    const int numBlocks = (int) (seconds * configuration.sampleRate) / configuration.blockSize;

    juce::ScopedJuceInitialiser_GUI juce;
    BenchmarkAudio audio (configuration);

    const auto nextBlock = [&audio]() -> juce::AudioBuffer<float>&
    {
        if (auto* block = audio.next())
            return *block;
        audio.rewind();
        // Never null after a rewind, as the audio always has at least one block.
        return *audio.next();
    };

    if (settingName == floorKernelName)
    {
        for (int block = 0; block < numBlocks; ++block)
            floorKernel (nextBlock(), 0.0f, 100.0f, 0.0f);
    }
    else
    {
        const auto& settings = benchmarkSettings();
        const auto setting = std::find_if (settings.begin(), settings.end(),
                                           [&] (const auto& s) { return settingName == s.name; });
        if (setting == settings.end())
        {
            std::cerr << "unknown setting " << settingName << "\n";
            return 2;
        }

        SpindrelAudioProcessor processor;
        ManualPlayHead playHead;
        prepareForSetting (processor, playHead, *setting, configuration);
        juce::MidiBuffer midi;

        for (int block = 0; block < numBlocks; ++block)
        {
            processor.processBlock (nextBlock(), midi);
            // The play head moves on by one block, so that the processor sees the transport run.
            playHead.advance (configuration.blockSize);
        }
    }

    // Widened before multiplying; 750 blocks of 512 in stereo print 768000.
    std::cout << (long long) numBlocks * configuration.blockSize * configuration.channels << "\n";
    return 0;
}

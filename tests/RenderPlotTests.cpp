#include "RenderToolFixture.h"

#include <juce_graphics/juce_graphics.h>

using RenderPlotTest = RenderToolFixture;

namespace
{
// Where the spectrogram lanes sit in the plot: a pixel column for each 1/1480 of the render,
// from x = 144, and 180 rows from Nyquist at the top down to 20 Hz, evenly spaced in log
// frequency. The dry lane starts at y = 516 and the processed one 194 pixels below it.
constexpr int plotWidth = 1480;
constexpr int laneX = 144;
constexpr int laneHeight = 180;
constexpr int laneYs[] { 516, 710 };

int rowOf (double frequency, double sampleRate)
{
    const double fromBottom = std::log (frequency / 20.0) / std::log (sampleRate * 0.5 / 20.0);
    return (int) std::round ((laneHeight - 1) * (1.0 - fromBottom));
}

juce::int64 firstSampleOf (int column, juce::int64 numSamples)
{
    return (juce::int64) ((double) column / plotWidth * (double) numSamples);
}
} // namespace

// A long quiet render with short tone bursts, each inside one pixel column's span, at its start,
// its middle or its end: every column that holds a burst shows the tone at its frequency in both
// spectrogram lanes, and the columns away from the bursts stay dark.
TEST_F (RenderPlotTest, EverySpectrogramColumnShowsAllOfItsAudio)
{
    // Each column spans twice the spectrum's window.
    constexpr int columnLength = 4096;
    constexpr juce::int64 numSamples = (juce::int64) plotWidth * columnLength;
    constexpr int burstLength = 512;
    constexpr double toneFrequency = 1000.0;

    // Where a burst sits in the span of every fourth column, in turn.
    const int burstOffsets[] { 0, (columnLength - burstLength) / 2, columnLength - burstLength };
    constexpr int columnsPerBurst = 4;

    juce::AudioBuffer<float> audio (1, (int) numSamples);
    audio.clear();

    for (int column = 0; column < plotWidth; column += columnsPerBurst)
    {
        const auto offset = burstOffsets[(size_t) (column / columnsPerBurst) % std::size (burstOffsets)];
        const auto start = firstSampleOf (column, numSamples) + offset;

        for (int i = 0; i < burstLength; ++i)
            audio.setSample (0, (int) start + i,
                             0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * toneFrequency * (double) i / sampleRate));
    }

    const auto plot = folder.getChildFile ("plot.png");
    // With the mix all dry the processed lane holds the same bursts.
    const auto run = runTool ({ writeInput ("bursts.flac", audio, sampleRate, 16).getFullPathName(), "-o",
                                folder.getChildFile ("out.wav").getFullPathName(), "--param", "mix=0", "--plot",
                                plot.getFullPathName(), "--spectrogram", "--plugin", SPINDREL_VST3_BUNDLE });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto image = juce::ImageFileFormat::loadFrom (plot);
    ASSERT_TRUE (image.isValid());
    const int toneRow = rowOf (toneFrequency, sampleRate);

    // The level scale runs from near black at -100 dB to near white at 0 dBFS; these bounds
    // stand for about -60 dB and -98 dB.
    constexpr float bright = 0.6f, dark = 0.1f;

    for (const int laneY : laneYs)
    {
        for (int column = 0; column < plotWidth; column += columnsPerBurst)
        {
            EXPECT_GT (image.getPixelAt (laneX + column, laneY + toneRow).getBrightness(), bright)
                << "column " << column << ", lane at y " << laneY;
            EXPECT_LT (image.getPixelAt (laneX + column + columnsPerBurst / 2, laneY + toneRow).getBrightness(), dark)
                << "column " << column + columnsPerBurst / 2 << ", lane at y " << laneY;
        }
    }
}

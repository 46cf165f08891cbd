#include "RenderPlot.h"

#include "RenderError.h"

#include <juce_graphics/juce_graphics.h>

#include <complex>

namespace
{
namespace Colours
{
const juce::Colour background { 0xff15171c };
const juce::Colour lane { 0xff1f232b };
const juce::Colour grid { 0xff2e333d };
const juce::Colour text { 0xffc8ccd4 };
const juce::Colour dryWave { 0xff7fa7d9 };
const juce::Colour processedWave { 0xffe6b85c };
const juce::Colour capture { 0x38ff6a3d };
const juce::Colour cycleStart { 0xccf2f2f2 };
} // namespace Colours

constexpr int width = 1600;
constexpr int leftMargin = 96;
constexpr int rightMargin = 24;
constexpr int topMargin = 48;
constexpr int bottomMargin = 44;
constexpr int waveHeight = 220;
constexpr int spectrogramHeight = 180;
constexpr int laneGap = 14;
constexpr int fftOrder = 11;
constexpr int fftSize = 1 << fftOrder;

struct Lanes
{
    juce::Rectangle<int> dry, processed, drySpectrogram, processedSpectrogram;
};

void fft (std::vector<std::complex<float>>& data)
{
    const auto n = data.size();

    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;

        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;

        j ^= bit;

        if (i < j)
            std::swap (data[i], data[j]);
    }

    for (size_t length = 2; length <= n; length <<= 1)
    {
        const auto angle = -juce::MathConstants<float>::twoPi / (float) length;
        const std::complex<float> step (std::cos (angle), std::sin (angle));

        for (size_t start = 0; start < n; start += length)
        {
            std::complex<float> w (1.0f, 0.0f);

            for (size_t k = 0; k < length / 2; ++k)
            {
                const auto a = data[start + k];
                const auto b = data[start + k + length / 2] * w;
                data[start + k] = a + b;
                data[start + k + length / 2] = a - b;
                w *= step;
            }
        }
    }
}

juce::int64 sampleAtX (int x, const juce::Rectangle<int>& area, juce::int64 numSamples)
{
    return (juce::int64) ((double) (x - area.getX()) / area.getWidth() * (double) numSamples);
}

int xAtSample (juce::int64 sample, const juce::Rectangle<int>& area, juce::int64 numSamples)
{
    return area.getX() + (int) ((double) sample / (double) numSamples * area.getWidth());
}

void drawWaveform (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::AudioBuffer<float>& audio,
                   juce::Colour colour)
{
    const auto numSamples = (juce::int64) audio.getNumSamples();
    const float middle = (float) area.getCentreY();
    const float halfHeight = (float) area.getHeight() * 0.5f - 2.0f;

    g.setColour (Colours::grid);
    g.drawHorizontalLine (area.getCentreY(), (float) area.getX(), (float) area.getRight());
    g.setColour (colour);

    for (int x = area.getX(); x < area.getRight(); ++x)
    {
        const auto start = sampleAtX (x, area, numSamples);
        const auto end = juce::jmax (start + 1, sampleAtX (x + 1, area, numSamples));
        float low = 0.0f, high = 0.0f;

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (
                audio.getReadPointer (channel, (int) start), (int) juce::jmin (end, numSamples) - (int) start);
            low = juce::jmin (low, range.getStart());
            high = juce::jmax (high, range.getEnd());
        }

        const float top = middle - juce::jlimit (-1.0f, 1.0f, high) * halfHeight;
        const float bottom = middle - juce::jlimit (-1.0f, 1.0f, low) * halfHeight;
        g.drawVerticalLine (x, top, juce::jmax (bottom, top + 1.0f));
    }
}

juce::Colour heat (float level)
{
    const juce::Colour stops[] { juce::Colour (0xff0b0d12), juce::Colour (0xff3b1e6e), juce::Colour (0xffc2366b),
                                 juce::Colour (0xfff59a3b), juce::Colour (0xfffbf3b4) };
    const float position = juce::jlimit (0.0f, 1.0f, level) * 4.0f;
    const int index = juce::jmin (3, (int) position);
    return stops[index].interpolatedWith (stops[index + 1], position - (float) index);
}

// Log-frequency spectrogram from 20 Hz to Nyquist, 100 dB of range.
void drawSpectrogram (juce::Image& image, const juce::Rectangle<int>& area, const juce::AudioBuffer<float>& audio,
                      double sampleRate)
{
    const auto numSamples = (juce::int64) audio.getNumSamples();
    const double nyquist = sampleRate * 0.5;
    std::vector<std::complex<float>> bins (fftSize);
    std::vector<float> levels (fftSize / 2);

    for (int x = area.getX(); x < area.getRight(); ++x)
    {
        const auto centre = (sampleAtX (x, area, numSamples) + sampleAtX (x + 1, area, numSamples)) / 2;

        for (int i = 0; i < fftSize; ++i)
        {
            const auto sample = centre - fftSize / 2 + i;
            float value = 0.0f;

            if (sample >= 0 && sample < numSamples)
                for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                    value += audio.getSample (channel, (int) sample) / (float) audio.getNumChannels();

            const float window = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) fftSize);
            bins[(size_t) i] = { value * window, 0.0f };
        }

        fft (bins);

        for (size_t bin = 0; bin < levels.size(); ++bin)
            levels[bin] = juce::Decibels::gainToDecibels (std::abs (bins[bin]) * 4.0f / (float) fftSize, -100.0f);

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const double fromBottom = (double) (area.getBottom() - 1 - y) / (area.getHeight() - 1);
            const double frequency = 20.0 * std::pow (nyquist / 20.0, fromBottom);
            const auto bin = juce::jlimit<size_t> (0, levels.size() - 1, (size_t) (frequency / nyquist * (double) levels.size()));
            image.setPixelAt (x, y, heat ((levels[bin] + 100.0f) / 100.0f));
        }
    }
}

void drawMarks (juce::Graphics& g, const juce::Rectangle<int>& area, const CycleTimeline& timeline, juce::int64 numSamples)
{
    g.setColour (Colours::capture);

    for (const auto& capture : timeline.captures)
    {
        const int left = xAtSample (capture.getStart(), area, numSamples);
        const int right = juce::jmax (left + 1, xAtSample (capture.getEnd(), area, numSamples));
        g.fillRect (left, area.getY(), right - left, area.getHeight());
    }

    g.setColour (Colours::cycleStart);

    for (const auto start : timeline.cycleStarts)
        g.drawVerticalLine (xAtSample (start, area, numSamples), (float) area.getY(), (float) area.getBottom());
}

// Ticks at 1, 2 or 5 times a power of ten seconds, at most about a dozen of them.
void drawTimeAxis (juce::Graphics& g, const juce::Rectangle<int>& area, int axisY, double seconds)
{
    double step = 0.001;

    for (int i = 0; seconds / step > 12.0; ++i)
        step *= i % 3 == 1 ? 2.5 : 2.0;

    const int decimals = step >= 1.0 ? 0 : (int) std::ceil (-std::log10 (step) - 1.0e-9);
    g.setFont (13.0f);

    for (double t = 0.0; t <= seconds + 1.0e-9; t += step)
    {
        const int x = area.getX() + (int) (t / seconds * area.getWidth());
        g.setColour (Colours::grid);
        g.drawVerticalLine (x, (float) axisY, (float) axisY + 6.0f);
        g.setColour (Colours::text);
        g.drawText (juce::String (t, decimals) + " s", x - 40, axisY + 8, 80, 16, juce::Justification::centred);
    }
}

void drawLaneLabel (juce::Graphics& g, const juce::Rectangle<int>& lane, const juce::String& label)
{
    g.setColour (Colours::text);
    g.setFont (14.0f);
    g.drawFittedText (label, 8, lane.getY(), leftMargin - 16, lane.getHeight(), juce::Justification::centredLeft, 2);
}

void drawLegend (juce::Graphics& g, const juce::String& title)
{
    g.setColour (Colours::text);
    g.setFont (16.0f);
    g.drawText (title, leftMargin, 12, width - leftMargin - 400, 24, juce::Justification::centredLeft);

    const int legendX = width - rightMargin - 300;
    g.setColour (Colours::capture.withAlpha (0.6f));
    g.fillRect (legendX, 18, 24, 12);
    g.setColour (Colours::cycleStart);
    g.drawVerticalLine (legendX + 130, 16.0f, 32.0f);
    g.setColour (Colours::text);
    g.setFont (14.0f);
    g.drawText ("capture", legendX + 30, 14, 90, 20, juce::Justification::centredLeft);
    g.drawText ("cycle start", legendX + 138, 14, 120, 20, juce::Justification::centredLeft);
}
} // namespace

void RenderPlot::write (const juce::File& png, const juce::String& title, const juce::AudioBuffer<float>& dry,
                        const juce::AudioBuffer<float>& processed, double sampleRate, const CycleTimeline& timeline,
                        bool withSpectrograms)
{
    const int plotWidth = width - leftMargin - rightMargin;
    Lanes lanes;
    lanes.dry = { leftMargin, topMargin, plotWidth, waveHeight };
    lanes.processed = lanes.dry.translated (0, waveHeight + laneGap);
    int bottom = lanes.processed.getBottom();

    if (withSpectrograms)
    {
        lanes.drySpectrogram = { leftMargin, bottom + laneGap, plotWidth, spectrogramHeight };
        lanes.processedSpectrogram = lanes.drySpectrogram.translated (0, spectrogramHeight + laneGap);
        bottom = lanes.processedSpectrogram.getBottom();
    }

    juce::Image image (juce::Image::RGB, width, bottom + bottomMargin, true);
    const auto numSamples = (juce::int64) processed.getNumSamples();

    {
        juce::Graphics g (image);
        g.fillAll (Colours::background);
        drawLegend (g, title);

        for (const auto& [area, audio, colour, label] :
             { std::tuple { lanes.dry, &dry, Colours::dryWave, juce::String ("dry") },
               std::tuple { lanes.processed, &processed, Colours::processedWave, juce::String ("processed") } })
        {
            g.setColour (Colours::lane);
            g.fillRect (area);
            drawMarks (g, area, timeline, numSamples);
            drawWaveform (g, area, *audio, colour);
            drawLaneLabel (g, area, label);
        }

        if (withSpectrograms)
        {
            drawSpectrogram (image, lanes.drySpectrogram, dry, sampleRate);
            drawSpectrogram (image, lanes.processedSpectrogram, processed, sampleRate);
            drawLaneLabel (g, lanes.drySpectrogram, "dry\nspectrum");
            drawLaneLabel (g, lanes.processedSpectrogram, "processed\nspectrum");
        }

        drawTimeAxis (g, lanes.dry, bottom, (double) numSamples / sampleRate);
    }

    juce::FileOutputStream stream (png);

    if (stream.failedToOpen() || ! stream.setPosition (0) || stream.truncate().failed()
        || ! juce::PNGImageFormat().writeImageToStream (image, stream))
        throw RenderError ("cannot write " + png.getFullPathName());
}

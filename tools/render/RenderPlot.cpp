#include "RenderPlot.h"

#include "PendingFile.h"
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
const juce::Colour scale { 0xff8d93a0 };
const juce::Colour dryWave { 0xff7fa7d9 };
const juce::Colour processedWave { 0xffe6b85c };
const juce::Colour capture { 0x38ff6a3d };
const juce::Colour cycleStart { 0xccf2f2f2 };
} // namespace Colours

constexpr int leftMargin = 144;
constexpr int rightMargin = 24;
constexpr int plotWidth = 1480;
constexpr int width = leftMargin + plotWidth + rightMargin;
constexpr int topMargin = 48;
constexpr int bottomMargin = 44;
constexpr int waveHeight = 220;
constexpr int spectrogramHeight = 180;
constexpr int laneGap = 14;
constexpr int fftOrder = 11;
constexpr int fftSize = 1 << fftOrder;
constexpr float floorDecibels = -100.0f;
constexpr double lowestFrequency = 20.0;

// Cycle starts closer than this are thinned out rather than drawn as a solid fence.
constexpr int minimumMarkSpacing = 8;

struct Lanes
{
    juce::Rectangle<int> dry, processed, drySpectrogram, processedSpectrogram;
};

// The power in each of the lower fftSize / 2 bins of hann-windowed stretches of fftSize real
// samples, by a complex FFT of half that size: the even samples are its real parts and the odd
// ones its imaginary parts, and the two spectra are untangled afterwards.
class PowerSpectrum
{
public:
    PowerSpectrum() : window (fftSize), twiddles (half), data (half), reversed (half)
    {
        for (size_t i = 0; i < fftSize; ++i)
            window[i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) fftSize);

        for (size_t k = 0; k < half; ++k)
            twiddles[k] = std::polar (1.0, -juce::MathConstants<double>::twoPi * (double) k / fftSize);

        // Each index's bits reversed, from those of the index with its lowest bit dropped.
        for (size_t i = 1; i < half; ++i)
            reversed[i] = (reversed[i >> 1] >> 1) | ((i & 1) * half / 2);
    }

    // The stretch starts at `oldest` in `ring`, fftSize samples that wrap around.
    void addTo (std::vector<float>& power, const std::vector<float>& ring, size_t oldest)
    {
        constexpr size_t wrap = fftSize - 1;

        for (size_t i = 0; i < half; ++i)
            data[reversed[i]] = { ring[(oldest + 2 * i) & wrap] * window[2 * i], ring[(oldest + 2 * i + 1) & wrap] * window[2 * i + 1] };

        // A twiddle of the half-size FFT, a root of unity of order `half`, is every other one of the table's.
        for (size_t length = 2; length <= half; length <<= 1)
        {
            const size_t stride = fftSize / length;

            for (size_t start = 0; start < half; start += length)
            {
                for (size_t k = 0; k < length / 2; ++k)
                {
                    auto& a = data[start + k];
                    auto& b = data[start + k + length / 2];
                    const auto turned = b * twiddles[k * stride];
                    b = a - turned;
                    a += turned;
                }
            }
        }

        // Bin k of the even samples' spectrum and of the odd ones', joined into bin k of the whole.
        for (size_t k = 0; k < half; ++k)
        {
            const auto mirrored = std::conj (data[(half - k) & (half - 1)]);
            const auto even = (data[k] + mirrored) * 0.5f;
            const auto odd = (data[k] - mirrored) * std::complex<float> (0.0f, -0.5f);
            power[k] += std::norm (even + odd * twiddles[k]);
        }
    }

private:
    static constexpr size_t half = fftSize / 2;

    std::vector<float> window;
    std::vector<std::complex<float>> twiddles, data;
    std::vector<size_t> reversed;
};

// The first sample that pixel column `column` (0 at the plot's left edge) shows.
juce::int64 sampleAtColumn (int column, juce::int64 numSamples)
{
    return (juce::int64) ((double) column / plotWidth * (double) numSamples);
}

int xAtSample (juce::int64 sample, const juce::Rectangle<int>& area, juce::int64 numSamples)
{
    return area.getX() + (int) ((double) sample / (double) numSamples * area.getWidth());
}

juce::Colour heat (float level)
{
    const juce::Colour stops[] { juce::Colour (0xff0b0d12), juce::Colour (0xff3b1e6e), juce::Colour (0xffc2366b),
                                 juce::Colour (0xfff59a3b), juce::Colour (0xfffbf3b4) };
    const float position = juce::jlimit (0.0f, 1.0f, level) * 4.0f;
    const int index = juce::jmin (3, (int) position);
    return stops[index].interpolatedWith (stops[index + 1], position - (float) index);
}

// Each pixel column's lowest and highest sample over all channels, gathered as the audio passes.
class Envelope
{
public:
    explicit Envelope (juce::int64 numSamplesIn) : numSamples (numSamplesIn), peaks ((size_t) plotWidth) {}

    void add (const juce::AudioBuffer<float>& stretch, juce::int64 position)
    {
        const juce::Range<juce::int64> passing { position, position + stretch.getNumSamples() };

        for (int column = firstOpen; column < plotWidth && samplesOf (column).getStart() < passing.getEnd(); ++column)
        {
            const auto part = samplesOf (column).getIntersectionWith (passing);
            auto& peak = peaks[(size_t) column];

            for (int channel = 0; ! part.isEmpty() && channel < stretch.getNumChannels(); ++channel)
            {
                const auto range = juce::FloatVectorOperations::findMinAndMax (
                    stretch.getReadPointer (channel, (int) (part.getStart() - position)), (int) part.getLength());
                peak = { juce::jmin (peak.getStart(), range.getStart()), juce::jmax (peak.getEnd(), range.getEnd()) };
            }
        }

        while (firstOpen < plotWidth && samplesOf (firstOpen).getEnd() <= passing.getEnd())
            ++firstOpen;
    }

    // Always takes in 0, so silence draws as a line through the middle.
    juce::Range<float> at (int column) const { return peaks[(size_t) column]; }

private:
    // A column shows at least one sample, even when there are fewer samples than columns.
    juce::Range<juce::int64> samplesOf (int column) const
    {
        const auto start = sampleAtColumn (column, numSamples);
        return { start, juce::jmin (numSamples, juce::jmax (start + 1, sampleAtColumn (column + 1, numSamples))) };
    }

    const juce::int64 numSamples;
    std::vector<juce::Range<float>> peaks;
    int firstOpen = 0;
};

// Where frequencies sit on a spectrogram lane: logarithmic from 20 Hz at the bottom to Nyquist.
struct FrequencyAxis
{
    double nyquist;

    double frequencyAtRow (int row) const
    {
        const double fromBottom = (double) (spectrogramHeight - 1 - row) / (spectrogramHeight - 1);
        return lowestFrequency * std::pow (nyquist / lowestFrequency, fromBottom);
    }

    double rowAtFrequency (double frequency) const
    {
        return (spectrogramHeight - 1) * (1.0 - std::log (frequency / lowestFrequency) / std::log (nyquist / lowestFrequency));
    }
};

// A log-frequency spectrogram with 100 dB of range of the channels' average, one column for each
// pixel column. A column is the average power spectrum of hann windows centred on its samples
// and spread evenly over them at most half a window apart, so that every sample counts about as
// much as any other, wherever it falls; a column of fewer samples than half a window takes one
// window centred on them. Each window is worked out as soon as the audio has passed its end.
class Spectrogram
{
public:
    Spectrogram (juce::int64 numSamplesIn, double sampleRate)
        : numSamples (numSamplesIn), axis { sampleRate * 0.5 }, history ((size_t) fftSize), power ((size_t) fftSize / 2),
          pixels ((size_t) (plotWidth * spectrogramHeight)), nextWindowEnd (endOfWindow (0, 0))
    {
    }

    void add (const juce::AudioBuffer<float>& stretch)
    {
        for (int i = 0; i < stretch.getNumSamples(); ++i)
        {
            float value = 0.0f;

            for (int channel = 0; channel < stretch.getNumChannels(); ++channel)
                value += stretch.getSample (channel, i) / (float) stretch.getNumChannels();

            push (value);
        }
    }

    // The last windows reach past the end, where the signal is silent.
    void finish()
    {
        while (nextColumn < plotWidth)
            push (0.0f);
    }

    juce::Colour at (int column, int row) const { return pixels[(size_t) (column * spectrogramHeight + row)]; }
    const FrequencyAxis& getAxis() const { return axis; }

private:
    static constexpr int halfWindow = fftSize / 2;

    void push (float value)
    {
        history[(size_t) (pushed % fftSize)] = value;
        ++pushed;

        while (nextColumn < plotWidth && nextWindowEnd == pushed)
            addWindow();
    }

    int windowsIn (int column) const
    {
        const auto length = sampleAtColumn (column + 1, numSamples) - sampleAtColumn (column, numSamples);
        return (int) juce::jmax<juce::int64> (1, (length + halfWindow - 1) / halfWindow);
    }

    // Window `index` of the column's windowsIn (column) has its centre at the middle of its share
    // of the column's samples.
    juce::int64 endOfWindow (int column, int index) const
    {
        const auto start = sampleAtColumn (column, numSamples);
        const auto length = sampleAtColumn (column + 1, numSamples) - start;
        return start + (2 * index + 1) * length / (2 * windowsIn (column)) + halfWindow;
    }

    // The history holds the window, oldest sample first from `pushed` on; the samples before
    // the first are silent.
    void addWindow()
    {
        spectrum.addTo (power, history, (size_t) (pushed % fftSize));

        if (++windowsAdded == windowsIn (nextColumn))
        {
            drawColumn (nextColumn++);
            std::fill (power.begin(), power.end(), 0.0f);
            windowsAdded = 0;
        }

        if (nextColumn < plotWidth)
            nextWindowEnd = endOfWindow (nextColumn, windowsAdded);
    }

    void drawColumn (int column)
    {
        const auto averageOver = (float) windowsIn (column);

        for (int row = 0; row < spectrogramHeight; ++row)
        {
            const auto bin = juce::jlimit<size_t> (0, power.size() - 1,
                                                   (size_t) (axis.frequencyAtRow (row) / axis.nyquist * (double) power.size()));
            const auto level = juce::Decibels::gainToDecibels (std::sqrt (power[bin] / averageOver) * 4.0f / (float) fftSize,
                                                               floorDecibels);
            pixels[(size_t) (column * spectrogramHeight + row)] = heat ((level - floorDecibels) / -floorDecibels);
        }
    }

    const juce::int64 numSamples;
    const FrequencyAxis axis;
    std::vector<float> history;
    PowerSpectrum spectrum;
    std::vector<float> power;
    std::vector<juce::Colour> pixels;
    juce::int64 pushed = 0, nextWindowEnd;
    int nextColumn = 0, windowsAdded = 0;
};

// A tick on a lane's left edge at `y` and, when given, its label in the margin.
void drawScaleMark (juce::Graphics& g, const juce::Rectangle<int>& area, int y, const juce::String& label)
{
    g.setColour (Colours::grid);
    g.drawHorizontalLine (y, (float) area.getX() - 5.0f, (float) area.getX());
    g.setColour (Colours::scale);
    g.setFont (12.0f);
    g.drawText (label, area.getX() - 68, y - 7, 60, 14, juce::Justification::centredRight);
}

void drawWaveform (juce::Graphics& g, const juce::Rectangle<int>& area, const Envelope& envelope, juce::Colour colour)
{
    const float middle = (float) area.getCentreY();
    const float halfHeight = (float) area.getHeight() * 0.5f - 2.0f;

    g.setColour (Colours::grid);

    for (const float level : { 0.0f, 0.5f, -0.5f })
        g.drawHorizontalLine ((int) std::round (middle - level * halfHeight), (float) area.getX(), (float) area.getRight());

    g.setColour (colour);

    for (int x = area.getX(); x < area.getRight(); ++x)
    {
        const auto peak = envelope.at (x - area.getX());
        const float top = middle - juce::jlimit (-1.0f, 1.0f, peak.getEnd()) * halfHeight;
        const float bottom = middle - juce::jlimit (-1.0f, 1.0f, peak.getStart()) * halfHeight;
        g.drawVerticalLine (x, top, juce::jmax (bottom, top + 1.0f));
    }

    // The scale, in full-scale units.
    for (const float level : { 1.0f, 0.5f, 0.0f, -0.5f, -1.0f })
        drawScaleMark (g, area, (int) std::round (middle - level * halfHeight),
                       level > 0.0f ? "+" + juce::String (level) : juce::String (level));
}

void drawSpectrogram (juce::Graphics& g, juce::Image& image, const juce::Rectangle<int>& area, const Spectrogram& spectrogram)
{
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            image.setPixelAt (x, y, spectrogram.at (x - area.getX(), y - area.getY()));

    // Frequencies at 1, 2 and 5 times a power of ten, labelled where there is room.
    const auto& axis = spectrogram.getAxis();
    int lastLabelY = std::numeric_limits<int>::max();

    for (double decade = 10.0; decade < axis.nyquist; decade *= 10.0)
    {
        for (const double multiple : { 1.0, 2.0, 5.0 })
        {
            const double frequency = decade * multiple;

            if (frequency < lowestFrequency || frequency > axis.nyquist)
                continue;

            const int y = area.getY() + (int) std::round (axis.rowAtFrequency (frequency));
            const bool labelled = lastLabelY - y >= 13;
            drawScaleMark (g, area, y, ! labelled ? juce::String()
                                       : frequency >= 1000.0 ? juce::String (frequency / 1000.0) + " kHz"
                                                             : juce::String (frequency) + " Hz");
            lastLabelY = labelled ? y : lastLabelY;
        }
    }
}

// Draws every `stride`-th cycle start: the smallest stride that keeps the lines apart.
int cycleStartStride (const CycleTimeline& timeline, const juce::Rectangle<int>& area, juce::int64 numSamples)
{
    std::vector<int> xs;

    for (const auto start : timeline.cycleStarts)
        xs.push_back (xAtSample (start, area, numSamples));

    const auto apartAt = [&] (size_t stride)
    {
        for (size_t i = 0; i + stride < xs.size(); ++i)
            if (xs[i + stride] - xs[i] < minimumMarkSpacing)
                return false;

        return true;
    };

    // A wider stride never brings lines closer, so the smallest one that works is found by halving.
    size_t low = 1, high = juce::jmax<size_t> (1, xs.size());

    while (low < high)
    {
        const auto middle = (low + high) / 2;

        if (apartAt (middle))
            high = middle;
        else
            low = middle + 1;
    }

    return (int) low;
}

void drawMarks (juce::Graphics& g, const juce::Rectangle<int>& area, const CycleTimeline& timeline,
                juce::int64 numSamples, int stride)
{
    // Each column is tinted once however many captures fall in it, so that dense captures
    // read as an even tint rather than stripes.
    std::vector<bool> captured ((size_t) area.getWidth() + 1);

    for (const auto& capture : timeline.captures)
    {
        const int left = xAtSample (capture.getStart(), area, numSamples) - area.getX();
        const int right = juce::jmax (left + 1, xAtSample (capture.getEnd(), area, numSamples) - area.getX());
        std::fill (captured.begin() + left, captured.begin() + juce::jmin (right, (int) captured.size()), true);
    }

    g.setColour (Colours::capture);

    for (int left = 0; left < area.getWidth();)
    {
        const auto run = std::find (captured.begin() + left, captured.end(), ! captured[(size_t) left]);
        const int right = (int) (run - captured.begin());

        if (captured[(size_t) left])
            g.fillRect (area.getX() + left, area.getY(), right - left, area.getHeight());

        left = right;
    }

    g.setColour (Colours::cycleStart);

    for (size_t i = 0; i < timeline.cycleStarts.size(); i += (size_t) stride)
        g.drawVerticalLine (xAtSample (timeline.cycleStarts[i], area, numSamples), (float) area.getY(), (float) area.getBottom());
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
    g.drawFittedText (label, 8, lane.getY(), 80, lane.getHeight(), juce::Justification::centredLeft, 2);
}

// The title on the left; on the right what the marks mean and, with spectrograms, their level scale.
void drawLegend (juce::Graphics& g, const juce::String& title, int cycleStride, bool withSpectrograms)
{
    const juce::Font font (14.0f);
    const auto cycleText = "cycle start" + (cycleStride > 1 ? " (1 in " + juce::String (cycleStride) + " drawn)" : juce::String());
    const juce::String lowText = juce::String (floorDecibels, 0) + " dB", highText = "0 dBFS";
    constexpr int gradientWidth = 120;

    const int legendWidth = 30 + font.getStringWidth ("capture") + 24 + 8 + font.getStringWidth (cycleText)
                            + (withSpectrograms ? 24 + font.getStringWidth (lowText) + gradientWidth + 12 + font.getStringWidth (highText) : 0);
    int x = width - rightMargin - legendWidth;

    g.setColour (Colours::text);
    g.setFont (16.0f);
    g.drawText (title, leftMargin, 12, x - 24 - leftMargin, 24, juce::Justification::centredLeft);
    g.setFont (font);

    const auto text = [&] (const juce::String& item)
    {
        g.setColour (Colours::text);
        g.drawText (item, x, 14, font.getStringWidth (item) + 2, 20, juce::Justification::centredLeft);
        x += font.getStringWidth (item);
    };

    g.setColour (Colours::capture.withAlpha (0.6f));
    g.fillRect (x, 18, 24, 12);
    x += 30;
    text ("capture");
    x += 24;
    g.setColour (Colours::cycleStart);
    g.drawVerticalLine (x, 16.0f, 32.0f);
    x += 8;
    text (cycleText);

    if (withSpectrograms)
    {
        x += 24;
        text (lowText);
        x += 6;

        for (int i = 0; i < gradientWidth; ++i)
        {
            g.setColour (heat ((float) i / (float) (gradientWidth - 1)));
            g.drawVerticalLine (x + i, 18.0f, 30.0f);
        }

        x += gradientWidth + 6;
        text (highText);
    }
}
} // namespace

class RenderPlot::Signal
{
public:
    Signal (juce::int64 numSamples, double sampleRate, bool withSpectrogram) : envelope (numSamples)
    {
        if (withSpectrogram)
            spectrogram.emplace (numSamples, sampleRate);
    }

    void add (const juce::AudioBuffer<float>& stretch)
    {
        envelope.add (stretch, position);

        if (spectrogram)
            spectrogram->add (stretch);

        position += stretch.getNumSamples();
    }

    Envelope envelope;
    std::optional<Spectrogram> spectrogram;

private:
    juce::int64 position = 0;
};

RenderPlot::RenderPlot (juce::int64 numSamplesIn, double sampleRateIn, bool withSpectrogramsIn)
    : numSamples (numSamplesIn), sampleRate (sampleRateIn), withSpectrograms (withSpectrogramsIn),
      dry (std::make_unique<Signal> (numSamples, sampleRate, withSpectrograms)),
      processed (std::make_unique<Signal> (numSamples, sampleRate, withSpectrograms))
{
}

RenderPlot::~RenderPlot() = default;

void RenderPlot::addDry (const juce::AudioBuffer<float>& stretch) { dry->add (stretch); }

void RenderPlot::addProcessed (const juce::AudioBuffer<float>& stretch) { processed->add (stretch); }

void RenderPlot::write (PendingFile& png, const juce::String& title, const CycleTimeline& timeline)
{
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
    const int cycleStride = cycleStartStride (timeline, lanes.dry, numSamples);

    {
        juce::Graphics g (image);
        g.fillAll (Colours::background);
        drawLegend (g, title, cycleStride, withSpectrograms);

        for (const auto& [area, signal, colour, label] :
             { std::tuple { lanes.dry, dry.get(), Colours::dryWave, juce::String ("dry") },
               std::tuple { lanes.processed, processed.get(), Colours::processedWave, juce::String ("processed") } })
        {
            g.setColour (Colours::lane);
            g.fillRect (area);
            drawMarks (g, area, timeline, numSamples, cycleStride);
            drawWaveform (g, area, signal->envelope, colour);
            drawLaneLabel (g, area, label);
        }

        if (withSpectrograms)
        {
            for (const auto& [area, signal, label] :
                 { std::tuple { lanes.drySpectrogram, dry.get(), juce::String ("dry\nspectrum") },
                   std::tuple { lanes.processedSpectrogram, processed.get(), juce::String ("processed\nspectrum") } })
            {
                signal->spectrogram->finish();
                drawSpectrogram (g, image, area, *signal->spectrogram);
                drawLaneLabel (g, area, label);
            }
        }

        drawTimeAxis (g, lanes.dry, bottom, (double) numSamples / sampleRate);
    }

    if (! juce::PNGImageFormat().writeImageToStream (image, *png.createStream()))
    {
        png.throwIfWriteFailed();
        throw RenderError ("cannot write " + png.getTarget().getFullPathName());
    }

    png.finish();
}

/*
 * Synthesises the built-in loop on demand. Pattern adds each sixteenth step's sounds into a ring
 * buffer just before they are due. read copies finished samples out and zeroes their slots for
 * reuse. The voices are functions of time since the hit, and noise comes from a seeded generator,
 * so every Pattern with the same arguments yields the same samples. TestLoop wraps a Pattern and
 * scales it by a gain its constructor finds by reading a second, identical Pattern to the end.
 */
#include "TestLoop.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
// Steps are sixteenths, 16 to a 4/4 bar.
constexpr int stepsPerBar = 16;
// Semitones above 110 Hz, one per eighth note, repeating every bar.
constexpr int bassLine[] { 0, 0, 12, 0, 3, 0, 7, 5 };

// The pattern is made this many samples at a time, whatever the reader asks for.
constexpr int patternStretch = 8192;

constexpr double kickSeconds = 0.4;
constexpr double snareSeconds = 0.25;
constexpr double hatSeconds = 0.05;

double kick (double t)
{
    // The pitch falls from 150 Hz to 50 Hz; the phase is the integral of that sweep.
    const double phase = twoPi * (50.0 * t + 100.0 / 30.0 * (1.0 - std::exp (-30.0 * t)));
    // Peak 0.9, falling by a factor of e every 1/6 s.
    return 0.9 * std::sin (phase) * std::exp (-6.0 * t);
}

double bassNote (double t, double frequency)
{
    double saw = 0.0;

    // Six harmonics at 1/n amplitude make a band-limited sawtooth.
    for (int harmonic = 1; harmonic <= 6; ++harmonic)
        saw += std::sin (twoPi * frequency * harmonic * t) / harmonic;

    // A 5 ms linear rise keeps the note from starting with a click.
    const double attack = juce::jmin (1.0, t / 0.005);
    return 0.35 * saw * attack * std::exp (-4.0 * t);
}
} // namespace

// stepSeconds is one sixteenth: 60/bpm/4, or 0.125 s at 120 BPM.
TestLoop::Pattern::Pattern (double bpm, double sampleRateIn, int bars)
    : sampleRate (sampleRateIn), stepSeconds (60.0 / bpm / 4.0), numSteps (bars * stepsPerBar)
{
    const double longestSeconds = juce::jmax (kickSeconds, snareSeconds, hatSeconds, 2.0 * stepSeconds);
    // The ring holds one stretch plus the longest sound, so a sound added during a read never
    // wraps onto unread samples. At 120 BPM and 44100 Hz the longest is the 0.4 s kick: 8192 +
    // 17640 + 1 = 25833.
    ahead.setSize (numChannels, patternStretch + (int) (longestSeconds * sampleRate) + 1);
    ahead.clear();
}

juce::int64 TestLoop::Pattern::stepStart (int step) const
{
    // Each start is rounded from its own step index, so errors never add up. Step 3 at 120 BPM and
    // 44100 Hz is 16537.5, rounded to 16538.
    return (juce::int64) std::llround (step * stepSeconds * sampleRate);
}

template <typename Voice>
void TestLoop::Pattern::addHit (juce::int64 start, double seconds, float pan, Voice voice)
{
    // Truncated to whole samples. A sound running past the loop's end is cut there.
    const auto length = (juce::int64) (seconds * sampleRate);
    // Equal-power panning: 0 gives each channel sqrt(0.5), and -1 gives the left 1 and the right
    // 0.
    const float gains[] { std::sqrt (0.5f * (1.0f - pan)), std::sqrt (0.5f * (1.0f + pan)) };
    const auto end = getNumSamples();

    for (juce::int64 i = 0; i < length && start + i < end; ++i)
    {
        const auto value = (float) voice ((double) i / sampleRate);
        // Added rather than set, so overlapping sounds mix.
        const auto index = (int) ((start + i) % ahead.getNumSamples());

        for (int channel = 0; channel < numChannels; ++channel)
            ahead.getWritePointer (channel)[index] += gains[channel] * value;
    }
}

void TestLoop::Pattern::addStep (int step)
{
    const int inBar = step % stepsPerBar;
    const auto start = stepStart (step);

    // Kicks fall on sixteenths 1, 9 and 11 of each bar, counting from 1.
    if (inBar == 0 || inBar == 8 || inBar == 10)
        addHit (start, kickSeconds, 0.0f, kick);

    if (inBar == 4 || inBar == 12)
    {
        // The whole noise buffer is drawn before the voice runs. One extra value covers every
        // index t * sampleRate the voice reads.
        std::vector<double> noise ((size_t) (snareSeconds * sampleRate) + 1);

        for (auto& n : noise)
            n = random.nextDouble() * 2.0 - 1.0;

        addHit (start, snareSeconds, 0.1f, [&] (double t)
        {
            const double body = 0.4 * std::sin (twoPi * 190.0 * t) * std::exp (-25.0 * t);
            return body + 0.45 * noise[(size_t) (t * sampleRate)] * std::exp (-18.0 * t);
        });
    }

    // Closed hi-hat on every sixteenth, louder off the beat: noise with its lows removed.
    {
        // Steps 2, 6, 10 and 14 of a bar, the eighths between the beats, are louder.
        const double level = inBar % 4 == 2 ? 0.2 : 0.08;
        double previous = 0.0;

        addHit (start, hatSeconds, 0.4f, [&] (double t)
        {
            const double white = random.nextDouble() * 2.0 - 1.0;
            // Subtracting the previous value removes the lows. previous starts at 0 for each hit.
            const double bright = white - previous;
            previous = white;
            return level * bright * std::exp (-70.0 * t);
        });
    }

    // A bass note on every eighth, held two steps. (step / 2) % 8 runs through the line once per
    // bar.
    if (step % 2 == 0)
    {
        const double frequency = 110.0 * std::pow (2.0, bassLine[(step / 2) % 8] / 12.0);
        addHit (start, 2.0 * stepSeconds, -0.3f, [frequency] (double t) { return bassNote (t, frequency); });
    }
}

void TestLoop::Pattern::read (juce::AudioBuffer<float>& audio)
{
    for (int done = 0; done < audio.getNumSamples();)
    {
        // Work goes in chunks of at most patternStretch, the room the ring was sized for, however
        // much is asked.
        const int length = juce::jmin (patternStretch, audio.getNumSamples() - done);

        // Every sound that begins before the stretch ends is in it; later ones start after it.
        for (; nextStep < numSteps && stepStart (nextStep) < position + length; ++nextStep)
            addStep (nextStep);

        for (int i = 0; i < length; ++i)
        {
            // Each slot is zeroed once read, so it is clean when a later sound wraps onto it.
            // After the last step the pattern reads as silence.
            const auto index = (int) ((position + i) % ahead.getNumSamples());

            for (int channel = 0; channel < numChannels; ++channel)
            {
                auto& sample = ahead.getWritePointer (channel)[index];
                audio.setSample (channel, done + i, sample);
                sample = 0.0f;
            }
        }

        position += length;
        done += length;
    }
}

TestLoop::TestLoop (double bpm, double sampleRate, int bars)
    : pattern (bpm, sampleRate, bars)
{
    // The loop is scaled to a fixed peak, so a first pass through it finds the peak.
    Pattern first (bpm, sampleRate, bars);
    const auto numSamples = first.getNumSamples();
    juce::AudioBuffer<float> stretch (numChannels, patternStretch);
    float peak = 0.0f;

    // Built with the same seed and arguments as pattern, so this pass sees exactly the samples
    // read later.
    for (juce::int64 position = 0; position < numSamples; position += patternStretch)
    {
        stretch.setSize (numChannels, (int) juce::jmin<juce::int64> (patternStretch, numSamples - position), false, false, true);
        first.read (stretch);
        peak = juce::jmax (peak, stretch.getMagnitude (0, stretch.getNumSamples()));
    }

    // A silent loop keeps a gain of 1. Otherwise the loudest sample of either channel is scaled to
    // 0.8.
    if (peak > 0.0f)
        gain = 0.8f / peak;
}

juce::int64 TestLoop::lengthInSamples (double bpm, double sampleRate, int bars)
{
    // Constructing a Pattern synthesises nothing. It only allocates the ring.
    return Pattern (bpm, sampleRate, bars).getNumSamples();
}

void TestLoop::read (juce::AudioBuffer<float>& audio)
{
    pattern.read (audio);

    if (gain != 1.0f)
        audio.applyGain (gain);
}

juce::AudioBuffer<float> TestLoop::create (double bpm, double sampleRate, int bars)
{
    TestLoop loop (bpm, sampleRate, bars);
    juce::AudioBuffer<float> audio (numChannels, (int) loop.getNumSamples());
    // One call reads the whole loop, which Pattern still makes 8192 samples at a time.
    loop.read (audio);
    return audio;
}

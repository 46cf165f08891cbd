#include "TestLoop.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr int stepsPerBar = 16;

// Adds a sound to both channels from `start` on, panned from -1 (left) to 1 (right).
template <typename Voice>
void addHit (juce::AudioBuffer<float>& audio, juce::int64 start, double seconds, double sampleRate, float pan, Voice voice)
{
    const auto length = (juce::int64) (seconds * sampleRate);
    const float gains[] { std::sqrt (0.5f * (1.0f - pan)), std::sqrt (0.5f * (1.0f + pan)) };

    for (juce::int64 i = 0; i < length && start + i < audio.getNumSamples(); ++i)
    {
        const auto value = (float) voice ((double) i / sampleRate);

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            audio.addSample (channel, (int) (start + i), gains[channel] * value);
    }
}

double kick (double t)
{
    // The pitch falls from 150 Hz to 50 Hz; the phase is the integral of that sweep.
    const double phase = twoPi * (50.0 * t + 100.0 / 30.0 * (1.0 - std::exp (-30.0 * t)));
    return 0.9 * std::sin (phase) * std::exp (-6.0 * t);
}

double bassNote (double t, double frequency)
{
    double saw = 0.0;

    for (int harmonic = 1; harmonic <= 6; ++harmonic)
        saw += std::sin (twoPi * frequency * harmonic * t) / harmonic;

    const double attack = juce::jmin (1.0, t / 0.005);
    return 0.35 * saw * attack * std::exp (-4.0 * t);
}
} // namespace

juce::AudioBuffer<float> TestLoop::create (double bpm, double sampleRate, int bars)
{
    const double stepSeconds = 60.0 / bpm / 4.0;
    const auto stepStart = [&] (int step) { return (juce::int64) std::llround (step * stepSeconds * sampleRate); };
    const int numSteps = bars * stepsPerBar;

    juce::AudioBuffer<float> audio (2, (int) stepStart (numSteps));
    audio.clear();

    juce::Random random (0x5d1);
    const int bassLine[] { 0, 0, 12, 0, 3, 0, 7, 5 };

    for (int step = 0; step < numSteps; ++step)
    {
        const int inBar = step % stepsPerBar;
        const auto start = stepStart (step);

        if (inBar == 0 || inBar == 8 || inBar == 10)
            addHit (audio, start, 0.4, sampleRate, 0.0f, kick);

        if (inBar == 4 || inBar == 12)
        {
            std::vector<double> noise ((size_t) (0.25 * sampleRate) + 1);

            for (auto& n : noise)
                n = random.nextDouble() * 2.0 - 1.0;

            addHit (audio, start, 0.25, sampleRate, 0.1f, [&] (double t)
            {
                const double body = 0.4 * std::sin (twoPi * 190.0 * t) * std::exp (-25.0 * t);
                return body + 0.45 * noise[(size_t) (t * sampleRate)] * std::exp (-18.0 * t);
            });
        }

        // Closed hi-hat on every sixteenth, louder off the beat: noise with its lows removed.
        {
            const double level = inBar % 4 == 2 ? 0.2 : 0.08;
            double previous = 0.0;

            addHit (audio, start, 0.05, sampleRate, 0.4f, [&] (double t)
            {
                const double white = random.nextDouble() * 2.0 - 1.0;
                const double bright = white - previous;
                previous = white;
                return level * bright * std::exp (-70.0 * t);
            });
        }

        if (step % 2 == 0)
        {
            const double frequency = 110.0 * std::pow (2.0, bassLine[(step / 2) % 8] / 12.0);
            addHit (audio, start, 2.0 * stepSeconds, sampleRate, -0.3f,
                    [frequency] (double t) { return bassNote (t, frequency); });
        }
    }

    const float peak = audio.getMagnitude (0, audio.getNumSamples());

    if (peak > 0.0f)
        audio.applyGain (0.8f / peak);

    return audio;
}

#pragma once

// A linear 10 ms blend from one signal to another, one step per sample.
// Defined here so that the engine's per-sample loop can inline it.
struct CrossfadeRamp
{
    float sampleRate = 44100.0f;
    float durationSeconds = 0.01f;
    int stepCount = 0;
    bool isFinished = false;

    // Returns `from` on the first step after a reset and `to` once the ramp has run its length.
    float process (float from, float to)
    {
        if (isFinished)
            return to;

        // The length follows the sample rate at every step; below 100 Hz it is 0 and the ramp ends at once.
        const int length = (int) (durationSeconds * sampleRate);

        if (stepCount >= length)
        {
            isFinished = true;
            return to;
        }

        const float t = (float) stepCount / (float) length;
        ++stepCount;
        return (1.0f - t) * from + t * to;
    }

    void reset()
    {
        stepCount = 0;
        isFinished = false;
    }
};

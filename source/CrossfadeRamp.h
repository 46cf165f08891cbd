#pragma once

// A linear 10 ms blend from one signal to another, one step per sample.
struct CrossfadeRamp
{
    float sampleRate = 44100.0f;
    float durationSeconds = 0.01f;
    int stepCount = 0;
    bool isFinished = false;

    // Returns `from` on the first step after a reset and `to` once the ramp has run its length.
    float process (float from, float to);
    void reset();
};

#include "CrossfadeRamp.h"

float CrossfadeRamp::process (float from, float to)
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

void CrossfadeRamp::reset()
{
    stepCount = 0;
    isFinished = false;
}

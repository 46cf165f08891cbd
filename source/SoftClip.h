#pragma once

#include <juce_core/juce_core.h>

// Clip, then round the corners with a cubic; the cubic is evaluated in double precision.
inline float softClip (float x)
{
    const double y = juce::jlimit (-1.0f, 1.0f, x);
    const auto shaped = (float) (1.5 * y - 0.5 * y * y * y);
    return juce::jlimit (-1.0f, 1.0f, shaped);
}

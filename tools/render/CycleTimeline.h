#pragma once

#include "ScheduledRender.h"

// Where Spindrel's cycles begin and where it captures during a render, worked out from the
// render's tempo, transport and parameter changes with the engine's own timing rules, so the
// plot can mark them without looking inside the plug-in.
struct CycleTimeline
{
    std::vector<juce::int64> cycleStarts;
    std::vector<juce::Range<juce::int64>> captures;

    // `processor` supplies the parameters' values before the render's start values are set.
    static CycleTimeline of (const ScheduledRender& render, juce::AudioProcessor& processor, juce::int64 numSamples);
};

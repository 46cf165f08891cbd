#pragma once

#include "PluginParameter.h"

#include <optional>
#include <vector>

// What a host does to the plug-in at one sample of a render.
struct ScheduledChange
{
    enum class Kind { play, stop, tempo, parameter };

    juce::int64 sample = 0;
    Kind kind = Kind::play;
    double bpm = 0.0;
    std::optional<PluginParameter> parameter;
    float normalisedValue = 0.0f;
};

// The changes of a render in time order. Each is written "TIME CHANGE":
//   TIME    2.5s, 250ms or 110250smp (seconds, milliseconds or a sample index)
//   CHANGE  stop | play | bpm N | ID=VALUE
class RenderSchedule
{
public:
    static constexpr double minimumBpm = 1.0;
    static constexpr double maximumBpm = 999.0;

    // Parses one change; throws RenderError saying what is wrong with it. `where` names the
    // line in the message (for example: schedule line 3).
    void add (const juce::String& line, const juce::String& where, double sampleRate, juce::int64 numSamples,
              juce::AudioProcessor& processor);

    // Each non-blank line that is not a # comment is one change.
    void addFile (const juce::File& file, double sampleRate, juce::int64 numSamples, juce::AudioProcessor& processor);

    // Reads a tempo in beats per minute; throws RenderError for anything else.
    static double parseBpm (const juce::String& text);

    // Sorted by sample; changes at the same sample keep the order in which they were added.
    const std::vector<ScheduledChange>& getChanges() const { return changes; }

private:
    std::vector<ScheduledChange> changes;
};

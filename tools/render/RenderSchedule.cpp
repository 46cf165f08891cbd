/*
 * Turns schedule text into changes. Each line gives a time, converted to a sample index at the
 * render's rate, and a transport, tempo or parameter change. add inserts each change so the list
 * stays sorted by sample. addFile feeds add one line at a time with # comments stripped. add
 * rethrows every parse error with the line's location and text in front of it.
 */
#include "RenderSchedule.h"

#include "PlainNumber.h"
#include "ReadableFile.h"
#include "RenderError.h"

#include <cmath>

namespace
{
// "2.5s", "250ms" or "110250smp" as a sample index at the render's rate.
std::optional<juce::int64> parseTime (const juce::String& text, double sampleRate)
{
    // The first of s, m or p starts the unit, so "250ms" splits at 3 and "110250smp" at 6. A
    // result of -1 (no unit) or 0 (no number) fails.
    const auto unitStart = text.indexOfAnyOf ("smp");

    if (unitStart <= 0)
        return std::nullopt;

    const auto unit = text.substring (unitStart);
    const auto amount = parsePlainNumber (text.substring (0, unitStart));

    // Signs and exponents are refused even where the number parser would accept them.
    if (! amount || *amount < 0.0 || text.substring (0, unitStart).containsAnyOf ("+-eE"))
        return std::nullopt;

    // At 44100 Hz, 2.5s rounds to sample 110250 and 250ms to 11025.
    if (unit == "s")
        return (juce::int64) std::llround (*amount * sampleRate);

    if (unit == "ms")
        return (juce::int64) std::llround (*amount * sampleRate / 1000.0);

    // A sample index must be whole. Any other unit text, such as "sm", falls through to nullopt.
    if (unit == "smp" && *amount == std::floor (*amount))
        return (juce::int64) *amount;

    return std::nullopt;
}

ScheduledChange parseChange (const juce::String& change, juce::AudioProcessor& processor)
{
    ScheduledChange result;

    // Matches are exact, so "Play" reaches the final error. "bpm " is tested before '=', so a line
    // starting with it is always read as a tempo.
    if (change == "play")
    {
        result.kind = ScheduledChange::Kind::play;
    }
    else if (change == "stop")
    {
        result.kind = ScheduledChange::Kind::stop;
    }
    else if (change.startsWith ("bpm "))
    {
        result.kind = ScheduledChange::Kind::tempo;
        result.bpm = RenderSchedule::parseBpm (change.fromFirstOccurrenceOf (" ", false, false));
    }
    else if (change.containsChar ('='))
    {
        result.kind = ScheduledChange::Kind::parameter;
        // The value is stored already normalised, so applying it during the render needs no
        // parsing.
        result.parameter.emplace (processor, change.upToFirstOccurrenceOf ("=", false, false).trim());
        result.normalisedValue = result.parameter->normalisedValueFor (change.fromFirstOccurrenceOf ("=", false, false));
    }
    else
    {
        throw RenderError ("the change must be stop, play, bpm N or ID=VALUE");
    }

    return result;
}
} // namespace

double RenderSchedule::parseBpm (const juce::String& text)
{
    const auto bpm = parsePlainNumber (text);

    if (! bpm || *bpm < minimumBpm || *bpm > maximumBpm)
        throw RenderError ("tempo '" + text.trim() + "' must be a number of beats per minute from "
                           + juce::String (minimumBpm) + " to " + juce::String (maximumBpm));

    return *bpm;
}

void RenderSchedule::add (const juce::String& line, const juce::String& where, double sampleRate,
                          juce::int64 numSamples, juce::AudioProcessor& processor)
{
    const auto text = line.trim();

    try
    {
        // A tab separates fields as a space does.
        const auto fields = text.replaceCharacter ('\t', ' ');
        // Without a space the whole text becomes the time and the change is empty, which
        // parseChange rejects. Extra blanks before the change are trimmed off.
        const auto timeText = fields.upToFirstOccurrenceOf (" ", false, false);
        const auto time = parseTime (timeText, sampleRate);

        if (! time)
            throw RenderError ("the time must be like 2.5s, 250ms or 110250smp");

        // A change must fall inside the audio: with 441000 samples at 44100 Hz, 10s (sample
        // 441000) is refused.
        if (*time >= numSamples)
            throw RenderError (timeText + " is past the end of the audio ("
                               + juce::String ((double) numSamples / sampleRate, 2) + " s)");

        auto change = parseChange (fields.fromFirstOccurrenceOf (" ", false, false).trim(), processor);
        change.sample = *time;

        // upper_bound places the change after all others at the same sample. This keeps equal-time
        // changes in the order they were added.
        const auto later = std::upper_bound (changes.begin(), changes.end(), change.sample,
                                             [] (juce::int64 sample, const ScheduledChange& c) { return sample < c.sample; });
        changes.insert (later, std::move (change));
    }
    catch (const RenderError& error)
    {
        // The location and trimmed line are prefixed, for example: --at ("4x play"): the time must
        // be like …
        throw RenderError (where + " (\"" + text + "\"): " + juce::String::fromUTF8 (error.what()));
    }
}

void RenderSchedule::addFile (const juce::File& file, double sampleRate, juce::int64 numSamples,
                              juce::AudioProcessor& processor)
{
    if (const auto problem = readableFileProblem (file); problem.isNotEmpty())
        throw RenderError ("cannot read schedule " + file.getFullPathName() + ": " + problem);

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());

    for (int i = 0; i < lines.size(); ++i)
    {
        // Text after # is cut before trimming, so comment-only lines are skipped. The line number
        // counts from 1, skipped lines included.
        const auto line = lines[i].upToFirstOccurrenceOf ("#", false, false).trim();

        if (line.isNotEmpty())
            add (line, file.getFileName() + " line " + juce::String (i + 1), sampleRate, numSamples, processor);
    }
}

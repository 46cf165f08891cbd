/*
 * Works out where cycles begin and where capture runs over a render, without running the plug-in.
 * It replays the render's schedule one sample at a time through CycleSimulation, which keeps the
 * engine's counters and asks CaptureEngine's static rules what each sample does. The simulation
 * records each cycle start and each capture range into the timeline it is given. of() sets
 * parameter values and the host tempo before restart(0), then applies each sample's due changes
 * before that sample is played or restarted. It closes any capture still open at the end.
 */
#include "CycleTimeline.h"

#include "CaptureEngine.h"
#include "Parameters.h"

namespace
{
// Follows the engine's cycle bookkeeping one sample at a time, with the engine's own rules.
class CycleSimulation
{
public:
    CycleSimulation (float sampleRateIn, CycleTimeline& timelineIn)
        : sampleRate (sampleRateIn), timeline (timelineIn) {}

    // These defaults are overwritten by of() before the first restart. The two indices become
    // sample lengths only through lengthOf(), at a restart.
    int speedIndex = 7;
    int refreshIndex = 16;
    float offsetPercent = 0.0f;
    double hostBpm = 120.0;

    // The engine restarts its cycle on prepare and in every stopped block; the restarted cycle
    // begins at the next playing sample.
    void restart (juce::int64 sample)
    {
        // A capture still running when the cycle restarts ends at this sample.
        endCapture (sample);

        // A capture length that cannot be stored leaves the previous one in use. The refresh
        // length below is always replaced.
        if (const int length = lengthOf (speedIndex); CaptureEngine::isStorableCaptureLength (length))
            captureLength = length;

        refreshLength = lengthOf (refreshIndex);
        sampleCounter = 0;
        offsetCounter = 0;
        writePos = 0;
        cycleBeginsAtNextSample = true;
    }

    void play (juce::int64 sample)
    {
        // Once a full cycle has been played, this sample starts the next one. For example, with a
        // refresh length of 4, samples 0 to 3 play and sample 4 restarts the cycle and is recorded
        // as its start.
        if (sampleCounter >= refreshLength)
            restart (sample);

        if (cycleBeginsAtNextSample)
        {
            timeline.cycleStarts.push_back (sample);
            cycleBeginsAtNextSample = false;
        }

        const auto tempo = (float) hostBpm;

        // A tempo is adopted only if it is usable and differs by key. Tempos that share a key keep
        // the stored value, and any new value affects lengths only at the next restart.
        if (CaptureEngine::isUsableTempo (tempo, sampleRate)
            && CaptureEngine::tempoKey (storedBpm) != CaptureEngine::tempoKey (tempo))
            storedBpm = tempo;

        bool capturing = CaptureEngine::capturesAt (writePos, captureLength);

        // While the offset has not yet passed, capture is held off and writePos does not advance,
        // so the capture begins after the offset.
        if (CaptureEngine::isWaitingForOffset (refreshLength, CaptureEngine::fractionOfPercent (offsetPercent), offsetCounter))
        {
            capturing = false;
            ++offsetCounter;
        }

        if (capturing)
        {
            if (! captureStart)
                captureStart = sample;

            ++writePos;
        }
        else
        {
            // Any sample that does not capture closes an open capture, so each range runs from its
            // first capturing sample up to, but not including, this one.
            endCapture (sample);
        }

        ++sampleCounter;
    }

    void endCapture (juce::int64 sample)
    {
        if (captureStart)
            timeline.captures.push_back ({ *captureStart, sample });

        captureStart.reset();
    }

private:
    // Lengths come from storedBpm, which only play() updates from the host tempo.
    int lengthOf (int index) const { return CaptureEngine::noteDivisionLength (index, storedBpm, sampleRate); }

    const float sampleRate;
    CycleTimeline& timeline;
    float storedBpm = 120.0f;

    // A length the engine cannot store leaves it with the capture it had (none at first).
    int captureLength = 0;
    int refreshLength = 0;
    int sampleCounter = 0;
    int offsetCounter = 0;
    int writePos = 0;
    bool cycleBeginsAtNextSample = true;
    std::optional<juce::int64> captureStart;
};
} // namespace

CycleTimeline CycleTimeline::of (const ScheduledRender& render, juce::AudioProcessor& processor, juce::int64 numSamples)
{
    CycleTimeline timeline;
    CycleSimulation simulation ((float) render.sampleRate, timeline);

    const PluginParameter speed (processor, ParameterIds::speed);
    const PluginParameter refresh (processor, ParameterIds::refresh);
    const PluginParameter offset (processor, ParameterIds::offset);

    // The index parameters are truncated to int. Ids other than these three are ignored.
    auto setValue = [&] (const juce::String& id, float value)
    {
        if (id == ParameterIds::speed)
            simulation.speedIndex = (int) value;
        else if (id == ParameterIds::refresh)
            simulation.refreshIndex = (int) value;
        else if (id == ParameterIds::offset)
            simulation.offsetPercent = value;
    };

    // The processor's current values come first, and the render's start values then override them.
    for (const auto* parameter : { &speed, &refresh, &offset })
        setValue (parameter->getId(), parameter->plainValue());

    for (const auto& start : render.startValues)
        setValue (start.parameter.getId(), start.parameter.plainValue (start.normalisedValue));

    simulation.hostBpm = render.bpm;
    // restart(0) sets the first cycle to begin at sample 0.
    simulation.restart (0);

    const auto& changes = render.schedule.getChanges();
    auto nextChange = changes.begin();
    bool isPlaying = true;

    for (juce::int64 sample = 0; sample < numSamples; ++sample)
    {
        // Changes are taken in list order, each applied once. Every change due at or before this
        // sample takes effect before the sample is processed.
        for (; nextChange != changes.end() && nextChange->sample <= sample; ++nextChange)
        {
            switch (nextChange->kind)
            {
                case ScheduledChange::Kind::play: isPlaying = true; break;
                case ScheduledChange::Kind::stop: isPlaying = false; break;
                case ScheduledChange::Kind::tempo: simulation.hostBpm = nextChange->bpm; break;
                case ScheduledChange::Kind::parameter:
                    setValue (nextChange->parameter->getId(), nextChange->parameter->plainValue (nextChange->normalisedValue));
                    break;
            }
        }

        // Every stopped sample restarts the cycle, so playback resumes with a fresh cycle at its
        // first playing sample.
        if (isPlaying)
            simulation.play (sample);
        else
            simulation.restart (sample);
    }

    // A capture still open at the end is closed at numSamples.
    simulation.endCapture (numSamples);
    return timeline;
}

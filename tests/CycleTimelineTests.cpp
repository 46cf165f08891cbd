/*
 * Checks that CycleTimeline::of, which predicts from a render's settings and schedule where cycles
 * start and which samples get captured, agrees with what the engine actually does. engineTimeline
 * reruns the same render one sample per block and reads the engine's counters after each sample to
 * rebuild the timeline. Marks turns both timelines into plain vectors so they compare with == and
 * print readably. Each case sets a sample rate, tempo, starting parameter values and timed changes
 * in the same text forms the command-line options take.
 */
#include "CycleTimeline.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Spans = std::vector<std::pair<juce::int64, juce::int64>>;

// A timeline in a form that compares and prints sample by sample.
struct Marks
{
    std::vector<juce::int64> cycleStarts;
    Spans captures;

    // Captures are stored as half-open [start, end) sample ranges taken from each range's start
    // and end.
    explicit Marks (const CycleTimeline& timeline) : cycleStarts (timeline.cycleStarts)
    {
        for (const auto& capture : timeline.captures)
            captures.push_back ({ capture.getStart(), capture.getEnd() });
    }

    bool operator== (const Marks& other) const { return cycleStarts == other.cycleStarts && captures == other.captures; }

    friend std::ostream& operator<< (std::ostream& out, const Marks& marks)
    {
        out << "cycles at";
        for (const auto start : marks.cycleStarts)
            out << " " << start;

        out << "; captures";
        for (const auto& [start, end] : marks.captures)
            out << " [" << start << ", " << end << ")";

        return out;
    }
};

// The timeline the engine itself follows: the processor renders one sample per block, and
// after each the engine's counters tell whether that sample began a cycle (its sample counter
// is 1) and whether it was captured (its write position moved on by one).
CycleTimeline engineTimeline (ScheduledRender render, SpindrelAudioProcessor& processor, juce::int64 numSamples)
{
    CycleTimeline timeline;
    std::optional<juce::int64> captureStart;
    juce::int64 sample = 0;
    int writePosBefore = 0;

    auto endCapture = [&]
    {
        if (captureStart)
            timeline.captures.push_back ({ *captureStart, sample });

        captureStart.reset();
    };

    render.blockSize = 1;
    render.onProgress = [&] (double)
    {
        const auto& engine = processor.engine;
        const bool cycleBegan = engine.sampleCounter == 1;

        // A cycle start closes any open capture, even one that carries straight on. Capture runs
        // are split at cycle boundaries to match how CycleTimeline records them.
        if (cycleBegan)
        {
            endCapture();
            timeline.cycleStarts.push_back (sample);
            // writePos restarts at a new cycle, so the comparison base starts again at 0. A first
            // captured sample then shows as writePos 1.
            writePosBefore = 0;
        }

        // Any other change, such as no growth, a jump or a reset, ends the run of captured
        // samples.
        if (engine.writePos == writePosBefore + 1)
        {
            if (! captureStart)
                captureStart = sample;
        }
        else
        {
            endCapture();
        }

        writePosBefore = engine.writePos;
        ++sample;
    };

    ManualPlayHead playHead;
    // The audio is one channel of silence: only the engine's counters are read, never its output.
    juce::AudioBuffer<float> audio (1, (int) numSamples);
    audio.clear();
    render.run (processor, playHead, audio);

    // Closes a capture still open when the render ends, at numSamples.
    endCapture();
    return timeline;
}

struct TimelineCase
{
    const char* what;
    double sampleRate;
    double bpm;
    juce::StringArray startValues; // ID=VALUE, as --param takes them
    juce::StringArray changes;     // TIME CHANGE, as --at takes them
    int numSamples;
};
} // namespace

// Speed "1/16" at 120 BPM and 44.1 kHz is 5512 samples, refresh "1/2" 44100; "2 BARS" at 1 BPM
// (21168000) is longer than the engine stores, so it goes on with the capture it has.
TEST (CycleTimeline, AgreesWithTheEnginesOwnCycles)
{
    // Expected lengths: "1/16" at 120 BPM and 44.1 kHz is 5512 samples. The cases cover lengths
    // too long to store, stops, offsets at both ends, mid-cycle changes, and the shortest lengths
    // at 8 kHz and 999 BPM.
    const TimelineCase cases[] {
        { "defaults", 44100.0, 120.0, {}, {}, 100000 },
        { "2 BARS at 1 BPM keeps the previous capture", 44100.0, 1.0, { "speed=2 BARS" }, {}, 600000 },
        { "1 BAR at 5 BPM and 384 kHz keeps the previous capture", 384000.0, 5.0,
          { "speed=1/64 T", "refresh=1/64 T" },
          { "4000smp speed=1 BAR", "150000smp speed=2 BARS", "300000smp speed=1/2" }, 600000 },
        { "the tempo slows below what a capture fits, then speeds up again", 44100.0, 120.0,
          { "speed=2 BARS", "refresh=1/16" }, { "3000smp bpm 1.2", "300000smp bpm 200" }, 600000 },
        { "speed longer than refresh", 44100.0, 120.0, { "speed=2 BARS", "refresh=1/16" }, {}, 30000 },
        { "offset 100 captures one sample a cycle", 48000.0, 133.0, { "offset=100", "refresh=1/8" }, {}, 40000 },
        { "fractional offsets", 44100.0, 97.0, { "offset=33.33", "refresh=1/4 D" },
          { "40000smp offset=12.34", "90000smp offset=66.67", "130000smp offset=0.01" }, 180000 },
        { "an offset raised during a capture pauses it, one lowered during the wait ends it", 44100.0, 120.0,
          { "speed=1/8", "refresh=1/4" }, { "3000smp offset=50", "30000smp offset=0", "47000smp offset=10" }, 70000 },
        { "tempo changes wait for the next cycle; equal hundredths are not stored", 44100.0, 120.0,
          { "refresh=1/4" }, { "30000smp bpm 120.004", "50000smp bpm 119.999", "62049smp bpm 60", "150000smp bpm 999" }, 200000 },
        { "a tempo change on a cycle's first sample", 44100.0, 120.0, { "refresh=1/4" }, { "22050smp bpm 60" }, 80000 },
        { "stops and restarts", 44100.0, 97.0, { "speed=1/8 T", "refresh=1/4", "offset=20" },
          { "25000smp stop", "25000smp play", "30000smp stop", "40000smp play", "41000smp stop", "41001smp play" }, 90000 },
        { "stopped from the start, with changes while stopped", 96000.0, 140.0, { "speed=1/4" },
          { "0smp stop", "1000smp speed=1/32 D", "2000smp refresh=1/64 T", "2000smp bpm 170", "5000smp play" }, 60000 },
        { "speed and refresh changed mid-cycle", 44100.0, 150.0, { "speed=1/4", "refresh=1 BAR" },
          { "10000smp speed=1/64", "10001smp refresh=1/16 D", "90000smp speed=1/2 D", "90000smp refresh=2 BARS" }, 200000 },
        { "the shortest lengths", 8000.0, 999.0, { "speed=1/64 T", "refresh=1/64" }, { "300smp speed=1/64 D" }, 2000 },
    };

    for (const auto& c : cases)
    {
        // Each case gets a new processor so that no engine state carries over from the previous
        // case.
        SpindrelAudioProcessor processor;
        ScheduledRender render;
        render.sampleRate = c.sampleRate;
        render.bpm = c.bpm;

        for (const auto& value : c.startValues)
            render.addStartValue (processor, value);

        for (const auto& change : c.changes)
            render.schedule.add (change, "--at", c.sampleRate, c.numSamples, processor);

        // As spindrel-render does, the plot's timeline is worked out before the render runs.
        const Marks plotted (CycleTimeline::of (render, processor, c.numSamples));
        // The engine run uses the same schedule and start values as the prediction, because the
        // render is copied into engineTimeline.
        const Marks engines (engineTimeline (render, processor, c.numSamples));
        EXPECT_EQ (plotted, engines) << c.what;
    }
}

#pragma once

#include "ManualPlayHead.h"
#include "RenderSchedule.h"

#include <functional>

// Renders audio through a processor the way a host plays it: fixed-size blocks with a play
// head, each block cut short where a scheduled change falls so that the change lands on its
// sample. The same loop drives the plug-in loaded from its bundle and the processor built
// in-process, so the two can be compared sample for sample.
struct ScheduledRender
{
    struct StartValue
    {
        PluginParameter parameter;
        float normalisedValue;
    };

    // A stretch of the render's audio and the index of its first sample.
    using Stretch = std::function<void (juce::AudioBuffer<float>& audio, juce::int64 position)>;

    // The most samples a streamed render holds at once (more only when a block is longer).
    static constexpr int streamedStretch = 65536;

    double sampleRate = 44100.0;
    int blockSize = 512;
    double bpm = 120.0;
    std::vector<StartValue> startValues;
    RenderSchedule schedule;

    // A parameter's value from the start, given as "ID=VALUE" in the parameter's own units.
    // Throws RenderError when the text is not of that form or names no parameter.
    void addStartValue (juce::AudioProcessor& processor, const juce::String& setting);

    // Called after every block with the fraction of the audio done.
    std::function<void (double)> onProgress;

    // Sets the start values, prepares the processor for the audio's channels (mono or stereo)
    // and processes the audio in place with the transport running from its first sample.
    // Throws RenderError when the processor does not take that many channels.
    void run (juce::AudioProcessor& processor, ManualPlayHead& playHead, juce::AudioBuffer<float>& audio) const;

    // The same render as a stream, for audio of any length in little memory: `read` fills each
    // stretch with the input from its position on, the stretch is processed in place and
    // `write` takes it. Stretches follow each other and end on block boundaries.
    void run (juce::AudioProcessor& processor, ManualPlayHead& playHead, int numChannels, juce::int64 numSamples,
              const Stretch& read, const Stretch& write) const;
};

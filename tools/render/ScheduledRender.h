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

    double sampleRate = 44100.0;
    int blockSize = 512;
    double bpm = 120.0;
    std::vector<StartValue> startValues;
    RenderSchedule schedule;

    // Called after every block with the fraction of the audio done.
    std::function<void (double)> onProgress;

    // Sets the start values, prepares the processor for the audio's channels (mono or stereo)
    // and processes the audio in place with the transport running from its first sample.
    // Throws RenderError when the processor does not take that many channels.
    void run (juce::AudioProcessor& processor, ManualPlayHead& playHead, juce::AudioBuffer<float>& audio) const;
};

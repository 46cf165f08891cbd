/*
 * Drives a processor through a render as a host does. A Pass holds the play head, the position
 * reached and the next scheduled change, and each call to process continues where the previous one
 * stopped. Both run overloads build one Pass: the first hands it the whole buffer, the second
 * hands it stretches between the read and write callbacks. Constructing the Pass sets start
 * values, prepares the processor and resets the play head, once per run and in that order.
 */
#include "ScheduledRender.h"

#include "PrepareAsHost.h"
#include "RenderError.h"

namespace
{
// Transport and tempo go to the play head, which the processor reads on its next block. A
// parameter change relies on parseChange having filled in the parameter.
void apply (const ScheduledChange& change, ManualPlayHead& playHead)
{
    switch (change.kind)
    {
        case ScheduledChange::Kind::play: playHead.isPlaying = true; break;
        case ScheduledChange::Kind::stop: playHead.isPlaying = false; break;
        case ScheduledChange::Kind::tempo: playHead.bpm = change.bpm; break;
        case ScheduledChange::Kind::parameter: change.parameter->setNormalisedValue (change.normalisedValue); break;
    }
}

// One render from its first sample to its last, handed the audio a stretch at a time.
class Pass
{
public:
    Pass (const ScheduledRender& renderIn, juce::AudioProcessor& processorIn, ManualPlayHead& playHeadIn,
          int numChannels, juce::int64 numSamplesIn)
        : render (renderIn), processor (processorIn), playHead (playHeadIn), numSamples (numSamplesIn),
          nextChange (render.schedule.getChanges().begin())
    {
        // Start values go in before prepareToPlay, as a host restores a session before playing it.
        for (const auto& start : render.startValues)
            start.parameter.setNormalisedValue (start.normalisedValue);

        if (! prepareAsHost (processor, numChannels, render.sampleRate, render.blockSize))
            throw RenderError ("the plug-in takes mono or stereo audio, not " + juce::String (numChannels) + " channels");

        processor.setPlayHead (&playHead);
        // The play head is reset on every run, so a reused one starts again at sample 0 with the
        // render's tempo.
        playHead.bpm = render.bpm;
        playHead.isPlaying = true;
        playHead.hasPosition = true;
        playHead.timeInSamples = 0;
    }

    // Processes the samples that follow the ones already processed, in place.
    void process (juce::AudioBuffer<float>& stretch)
    {
        const auto& changes = render.schedule.getChanges();
        const auto stretchStart = position;
        const auto stretchEnd = position + stretch.getNumSamples();

        while (position < stretchEnd)
        {
            // Every change at or before the current sample is applied first. Afterwards the next
            // change lies strictly ahead, so each block below holds at least one sample.
            for (; nextChange != changes.end() && nextChange->sample <= position; ++nextChange)
                apply (*nextChange, playHead);

            // Blocks follow a grid of blockSize from sample 0. With 512 and a change at 800, the
            // blocks are 0–512, 512–800, 800–1024, then back on the grid.
            auto end = juce::jmin ((position / render.blockSize + 1) * render.blockSize, stretchEnd);

            if (nextChange != changes.end())
                end = juce::jmin (end, nextChange->sample);

            // The block views the stretch's channels at an offset without copying, so processing
            // writes straight into the stretch.
            juce::AudioBuffer<float> block (stretch.getArrayOfWritePointers(), stretch.getNumChannels(),
                                            (int) (position - stretchStart), (int) (end - position));
            processor.processBlock (block, midi);
            playHead.advance (block.getNumSamples());
            // Cleared after each block so nothing the processor left in the buffer is handed back
            // to it with the next block.
            midi.clear();

            position = end;

            if (render.onProgress)
                render.onProgress ((double) position / (double) numSamples);
        }
    }

private:
    const ScheduledRender& render;
    juce::AudioProcessor& processor;
    ManualPlayHead& playHead;
    const juce::int64 numSamples;
    // Declared after render, which the initialiser list reads it from, so render is already bound
    // when it is set.
    std::vector<ScheduledChange>::const_iterator nextChange;
    juce::int64 position = 0;
    juce::MidiBuffer midi;
};
} // namespace

void ScheduledRender::addStartValue (juce::AudioProcessor& processor, const juce::String& setting)
{
    if (! setting.containsChar ('='))
        throw RenderError ("--param takes ID=VALUE, not '" + setting + "'");

    const PluginParameter parameter (processor, setting.upToFirstOccurrenceOf ("=", false, false).trim());
    startValues.push_back ({ parameter, parameter.normalisedValueFor (setting.fromFirstOccurrenceOf ("=", false, false)) });
}

void ScheduledRender::run (juce::AudioProcessor& processor, ManualPlayHead& playHead,
                           juce::AudioBuffer<float>& audio) const
{
    Pass (*this, processor, playHead, audio.getNumChannels(), audio.getNumSamples()).process (audio);
}

void ScheduledRender::run (juce::AudioProcessor& processor, ManualPlayHead& playHead, int numChannels,
                           juce::int64 numSamples, const Stretch& read, const Stretch& write) const
{
    Pass pass (*this, processor, playHead, numChannels, numSamples);

    // Whole blocks only, so that no block is split where one stretch ends and the next begins.
    const int stretchLength = blockSize * juce::jmax (1, streamedStretch / blockSize);
    juce::AudioBuffer<float> buffer (numChannels, stretchLength);

    for (juce::int64 position = 0; position < numSamples; position += stretchLength)
    {
        // One buffer is allocated and reused. The last stretch is cut to the samples left.
        juce::AudioBuffer<float> stretch (buffer.getArrayOfWritePointers(), numChannels,
                                          (int) juce::jmin<juce::int64> (stretchLength, numSamples - position));
        // read, process and write run in this order, so read sees each stretch before it is
        // overwritten in place.
        read (stretch, position);
        pass.process (stretch);
        write (stretch, position);
    }
}

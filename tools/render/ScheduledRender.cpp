#include "ScheduledRender.h"

#include "PrepareAsHost.h"
#include "RenderError.h"

namespace
{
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

void prepare (juce::AudioProcessor& processor, int numChannels, double sampleRate, int blockSize)
{
    if (! prepareAsHost (processor, numChannels, sampleRate, blockSize))
        throw RenderError ("the plug-in takes mono or stereo audio, not " + juce::String (numChannels) + " channels");
}
} // namespace

void ScheduledRender::run (juce::AudioProcessor& processor, ManualPlayHead& playHead,
                           juce::AudioBuffer<float>& audio) const
{
    // Start values go in before prepareToPlay, as a host restores a session before playing it.
    for (const auto& start : startValues)
        start.parameter.setNormalisedValue (start.normalisedValue);

    prepare (processor, audio.getNumChannels(), sampleRate, blockSize);

    processor.setPlayHead (&playHead);
    playHead.bpm = bpm;
    playHead.isPlaying = true;
    playHead.hasPosition = true;
    playHead.timeInSamples = 0;

    const auto& changes = schedule.getChanges();
    auto nextChange = changes.begin();
    const juce::int64 numSamples = audio.getNumSamples();
    juce::MidiBuffer midi;

    for (juce::int64 position = 0; position < numSamples;)
    {
        for (; nextChange != changes.end() && nextChange->sample <= position; ++nextChange)
            apply (*nextChange, playHead);

        auto end = juce::jmin ((position / blockSize + 1) * blockSize, numSamples);

        if (nextChange != changes.end())
            end = juce::jmin (end, nextChange->sample);

        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(),
                                        (int) position, (int) (end - position));
        processor.processBlock (block, midi);
        playHead.advance (block.getNumSamples());
        midi.clear();

        position = end;

        if (onProgress)
            onProgress ((double) position / (double) numSamples);
    }
}

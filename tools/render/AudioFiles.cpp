#include "AudioFiles.h"

#include "RenderError.h"

AudioFiles::Audio AudioFiles::read (const juce::File& file)
{
    const auto problem = [&] (const juce::String& what) { return RenderError ("cannot read audio file " + file.getFullPathName() + ": " + what); };

    if (! file.existsAsFile())
        throw problem (file.isDirectory() ? "it is a directory" : "no such file");

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        throw problem ("not a readable WAV, AIFF or FLAC file");

    if (reader->lengthInSamples <= 0)
        throw problem ("it holds no audio");

    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        throw problem ("it is too long");

    Audio audio;
    audio.sampleRate = reader->sampleRate;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);

    if (! reader->read (&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true))
        throw problem ("reading failed");

    return audio;
}

void AudioFiles::writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (stream->failedToOpen() || ! stream->setPosition (0) || stream->truncate().failed())
        throw RenderError ("cannot write " + file.getFullPathName());

    const std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), 32, {}, 0));

    if (writer == nullptr)
        throw RenderError ("cannot write a WAV file at " + juce::String (sampleRate) + " Hz");

    stream.release(); // the writer owns it now

    if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
        throw RenderError ("cannot write " + file.getFullPathName());
}

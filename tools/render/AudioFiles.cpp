#include "AudioFiles.h"

#include "RenderError.h"
#include "PendingFile.h"

namespace
{
RenderError readingProblem (const juce::File& file, const juce::String& what)
{
    return RenderError ("cannot read audio file " + file.getFullPathName() + ": " + what);
}
} // namespace

std::unique_ptr<juce::AudioFormatReader> AudioFiles::open (const juce::File& file)
{
    if (! file.existsAsFile())
        throw readingProblem (file, file.isDirectory() ? "it is a directory" : "no such file");

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        throw readingProblem (file, "not a readable WAV, AIFF or FLAC file");

    if (reader->lengthInSamples <= 0)
        throw readingProblem (file, "it holds no audio");

    return reader;
}

AudioFiles::Audio AudioFiles::read (const juce::File& file)
{
    const auto reader = open (file);

    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        throw readingProblem (file, "it is too long");

    Audio audio;
    audio.sampleRate = reader->sampleRate;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    readStretch (*reader, file, audio.samples, 0);
    return audio;
}

void AudioFiles::readStretch (juce::AudioFormatReader& reader, const juce::File& file, juce::AudioBuffer<float>& audio,
                              juce::int64 position)
{
    if (! reader.read (&audio, 0, audio.getNumSamples(), position, true, true))
        throw readingProblem (file, "reading failed");
}

AudioFiles::FloatWavWriter::FloatWavWriter (PendingFile& destinationIn, double sampleRate, int numChannels)
    : destination (destinationIn)
{
    auto stream = destination.createStream();
    writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 32, {}, 0));

    if (writer == nullptr)
        throw RenderError ("cannot write a WAV file at " + juce::String (sampleRate) + " Hz");

    stream.release(); // the writer owns it now
    destination.throwIfWriteFailed();
}

void AudioFiles::FloatWavWriter::write (const juce::AudioBuffer<float>& samples)
{
    if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
    {
        destination.throwIfWriteFailed();
        throw RenderError ("cannot write " + destination.getTarget().getFullPathName());
    }
}

void AudioFiles::FloatWavWriter::finish()
{
    writer.reset(); // completes the header
    destination.finish();
}

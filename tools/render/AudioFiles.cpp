/*
 * Opens audio inputs as readers and writes the render's output. open() checks the path through
 * openStream(), then tries WAV, AIFF and FLAC in turn on the same stream. It refuses files whose
 * samples are not whole bytes and files that are empty. read() loads the whole file with
 * readStretch(). FloatWavWriter writes through a PendingFile's stream, and finish() must come
 * after the last write() so the header is complete before the file is synced.
 */
#include "AudioFiles.h"

#include "PendingFile.h"
#include "ReadableFile.h"
#include "RenderError.h"

namespace
{
RenderError readingProblem (const juce::File& file, const juce::String& what)
{
    return RenderError ("cannot read audio file " + file.getFullPathName() + ": " + what);
}
} // namespace

std::unique_ptr<juce::FileInputStream> AudioFiles::openStream (const juce::File& file)
{
    if (const auto problem = readableFileProblem (file); problem.isNotEmpty())
        throw readingProblem (file, problem);

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (stream->failedToOpen())
        throw readingProblem (file, systemReason (stream->getStatus().getErrorMessage()));

    return stream;
}

std::unique_ptr<juce::AudioFormatReader> AudioFiles::open (const juce::File& file)
{
    auto stream = openStream (file);

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::AudioFormat* const formats[] { &wav, &aiff, &flac };
    std::unique_ptr<juce::AudioFormatReader> reader;

    for (auto* format : formats)
    {
        // Each probe starts again from byte 0, because a format that turns the file down may
        // already have read past the start.
        if (! stream->setPosition (0))
            throw readingProblem (file, "reading failed");

        // Passing false keeps the stream owned by `stream` when a format refuses it, so the next
        // format can try the same stream.
        reader.reset (format->createReaderFor (stream.get(), false));

        if (reader != nullptr)
        {
            // The stream is released only on success, so any stream that no reader took is freed
            // when an exception leaves this function.
            stream.release(); // the reader owns it now
            break;
        }
    }

    if (reader == nullptr)
        throw readingProblem (file, "not a readable WAV, AIFF or FLAC file");

    // FLAC decodes any sample size itself; JUCE reads uncompressed samples by whole bytes only.
    if (reader->getFormatName() != flac.getFormatName() && ! reader->usesFloatingPointData && reader->bitsPerSample % 8 != 0)
        throw RenderError (file.getFullPathName() + " holds " + juce::String (reader->bitsPerSample)
                           + "-bit samples, which are not read; convert it to 16 or 24 bits");

    if (reader->lengthInSamples <= 0)
        throw readingProblem (file, "it holds no audio");

    return reader;
}

AudioFiles::Audio AudioFiles::read (const juce::File& file)
{
    const auto reader = open (file);

    // AudioBuffer sizes are ints, so a length above INT_MAX (about 2.1 billion samples) could not
    // be held in one buffer.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        throw readingProblem (file, "it is too long");

    Audio audio;
    audio.sampleRate = reader->sampleRate;
    // The buffer takes the reader's channel count and length, so readStretch() fills all of it
    // from sample 0.
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    readStretch (*reader, file, audio.samples, 0);
    return audio;
}

void AudioFiles::readStretch (juce::AudioFormatReader& reader, const juce::File& file, juce::AudioBuffer<float>& audio,
                              juce::int64 position)
{
    // The two trues let the reader's first channels fill the buffer's first two. A false result
    // from the reader becomes a RenderError naming the file.
    if (! reader.read (&audio, 0, audio.getNumSamples(), position, true, true))
        throw readingProblem (file, "reading failed");
}

AudioFiles::FloatWavWriter::FloatWavWriter (PendingFile& destinationIn, double sampleRate, int numChannels)
    : destination (destinationIn)
{
    auto stream = destination.createStream();
    // 32 bits per sample, with no metadata and quality 0.
    writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 32, {}, 0));

    if (writer == nullptr)
        throw RenderError ("cannot write a WAV file at " + juce::String (sampleRate) + " Hz");

    // The stream is released only once a writer exists; if none is made, the throw above frees it
    // with `stream`.
    stream.release(); // the writer owns it now
    // Making the writer already writes a header, and a failure there is recorded by the
    // PendingFile rather than reported by the writer.
    destination.throwIfWriteFailed();
}

void AudioFiles::FloatWavWriter::write (const juce::AudioBuffer<float>& samples)
{
    if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
    {
        // A system error recorded by the PendingFile is reported first, with its reason; the plain
        // message covers failures that left no error code.
        destination.throwIfWriteFailed();
        throw RenderError ("cannot write " + destination.getTarget().getFullPathName());
    }
}

void AudioFiles::FloatWavWriter::finish()
{
    // Destroying the writer writes the final sizes into the header and frees the stream, so it
    // must happen before finish() syncs the file.
    writer.reset(); // completes the header
    destination.finish();
}

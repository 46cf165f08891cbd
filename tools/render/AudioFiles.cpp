#include "AudioFiles.h"

#include "RenderError.h"
#include "WrittenInFull.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace
{
RenderError readingProblem (const juce::File& file, const juce::String& what)
{
    return RenderError ("cannot read audio file " + file.getFullPathName() + ": " + what);
}

// The system's reason for a failure, as it reads inside a message: "permission denied".
juce::String inMessage (const juce::String& reason)
{
    return reason.substring (0, 1).toLowerCase() + reason.substring (1);
}

juce::String kindOf (mode_t mode)
{
    if (S_ISDIR (mode))
        return "a directory";

    if (S_ISCHR (mode))
        return "a character device";

    if (S_ISBLK (mode))
        return "a block device";

    if (S_ISFIFO (mode))
        return "a FIFO";

    if (S_ISSOCK (mode))
        return "a socket";

    return "a special file";
}
} // namespace

std::unique_ptr<juce::FileInputStream> AudioFiles::openStream (const juce::File& file)
{
    struct stat info {};

    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        throw readingProblem (file, errno == ENOENT ? juce::String ("no such file") : inMessage (std::strerror (errno)));

    if (! S_ISREG (info.st_mode))
        throw readingProblem (file, "it is " + kindOf (info.st_mode) + ", not a regular file");

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (stream->failedToOpen())
        throw readingProblem (file, inMessage (stream->getStatus().getErrorMessage()));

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
        if (! stream->setPosition (0))
            throw readingProblem (file, "reading failed");

        reader.reset (format->createReaderFor (stream.get(), false));

        if (reader != nullptr)
        {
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

AudioFiles::FloatWavWriter::FloatWavWriter (const juce::TemporaryFile& destination, double sampleRate, int numChannels)
    : target (destination.getTargetFile())
{
    auto output = std::make_unique<juce::FileOutputStream> (destination.getFile());

    if (output->failedToOpen() || ! output->setPosition (0) || output->truncate().failed())
        throw RenderError ("cannot write " + target.getFullPathName());

    writer.reset (juce::WavAudioFormat().createWriterFor (output.get(), sampleRate, (unsigned int) numChannels, 32, {}, 0));

    if (writer == nullptr)
        throw RenderError ("cannot write a WAV file at " + juce::String (sampleRate) + " Hz");

    stream = output.release(); // the writer owns it now
}

void AudioFiles::FloatWavWriter::write (const juce::AudioBuffer<float>& samples)
{
    if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
        throw RenderError ("cannot write " + target.getFullPathName());
}

void AudioFiles::FloatWavWriter::finish()
{
    writer->flush();
    expectWrittenInFull (*stream, target);
}

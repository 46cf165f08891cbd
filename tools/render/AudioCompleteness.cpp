#include "AudioCompleteness.h"

#include "RenderError.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/stream_decoder.h>

namespace
{
struct Length
{
    juce::int64 held = 0;      // whole samples (per channel) present in the file
    juce::int64 announced = 0; // as the header says
};

// WAV and AIFF: how much of the announced data chunk the file holds. Mapping the chunk reads
// nothing; the mapping just ends where the file does.
std::optional<Length> uncompressedLength (const juce::File& file)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::AudioFormat* const formats[] { &wav, &aiff };

    for (auto* format : formats)
    {
        const std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader (format->createMemoryMappedReader (file));

        if (reader == nullptr)
            continue;

        if (reader->mapEntireFile())
            return Length { reader->getMappedSection().getEnd(), reader->lengthInSamples };

        // Nothing of the chunk is there, unless the file cannot be mapped at all (not a
        // regular file), which says nothing about its length.
        if (juce::MemoryMappedFile (file, juce::Range<juce::int64> (0, 1), juce::MemoryMappedFile::readOnly).getData() == nullptr)
            return std::nullopt;

        return Length { 0, reader->lengthInSamples };
    }

    return std::nullopt;
}

// FLAC: the samples a decode of the whole file yields, one frame at a time.
std::optional<Length> flacLength (const juce::File& file)
{
    const std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(),
                                                                                             &FLAC__stream_decoder_delete);
    Length length;

    const auto countFrame = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*, void* counted)
    {
        static_cast<Length*> (counted)->held += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto readStreamInfo = [] (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* counted)
    {
        if (block->type == FLAC__METADATA_TYPE_STREAMINFO)
            static_cast<Length*> (counted)->announced = (juce::int64) block->data.stream_info.total_samples;
    };
    // A damaged frame is skipped and shows as missing samples.
    const auto ignoreError = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

    if (decoder == nullptr
        || FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), countFrame, readStreamInfo,
                                           ignoreError, &length) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return std::nullopt;

    // Not FLAC, or a stream that does not announce its length.
    if (! FLAC__stream_decoder_process_until_end_of_metadata (decoder.get()) || length.announced == 0)
        return std::nullopt;

    FLAC__stream_decoder_process_until_end_of_stream (decoder.get());
    return length;
}
} // namespace

void AudioCompleteness::check (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    auto length = uncompressedLength (file);

    if (! length)
        length = flacLength (file);

    if (length && length->held < length->announced)
        throw RenderError (file.getFullPathName() + " is truncated: it holds " + juce::String (length->held) + " of "
                           + juce::String (length->announced) + " samples");
}

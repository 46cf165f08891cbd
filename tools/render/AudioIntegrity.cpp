#include "AudioIntegrity.h"

#include "AudioFiles.h"
#include "RenderError.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/stream_decoder.h>

#include <cstring>

namespace
{
RenderError truncated (const juce::File& file, juce::int64 held, juce::int64 announced)
{
    return RenderError (file.getFullPathName() + " is truncated: it holds " + juce::String (held) + " of "
                        + juce::String (announced) + " samples");
}

RenderError damaged (const juce::File& file, const juce::String& what)
{
    return RenderError (file.getFullPathName() + " is damaged: " + what);
}

bool startsAsFlac (const juce::File& file)
{
    char magic[4] {};
    return AudioFiles::openStream (file)->read (magic, sizeof (magic)) == (int) sizeof (magic)
           && std::memcmp (magic, "fLaC", sizeof (magic)) == 0;
}

// The number of sample frames an AIFF's COMM chunk announces. JUCE takes the smaller of that
// and what the SSND chunk's size allows, which hides a cut that the chunk size was fitted to.
std::optional<juce::int64> aiffAnnouncedLength (const juce::File& file)
{
    const auto name = [] (const char* id) { return (int) juce::ByteOrder::littleEndianInt (id); };
    const auto stream = AudioFiles::openStream (file);

    if (stream->readInt() != name ("FORM"))
        return std::nullopt;

    stream->readIntBigEndian();
    const auto type = stream->readInt();

    if (type != name ("AIFF") && type != name ("AIFC"))
        return std::nullopt;

    while (! stream->isExhausted())
    {
        const auto id = stream->readInt();
        const auto size = (juce::uint32) stream->readIntBigEndian();

        if (id == name ("COMM"))
        {
            stream->skipNextBytes (2); // the channel count
            return (juce::int64) (juce::uint32) stream->readIntBigEndian();
        }

        stream->skipNextBytes ((juce::int64) size + (size & 1)); // chunks start at even offsets
    }

    return std::nullopt;
}

// WAV and AIFF: how much of the announced audio the file holds. Mapping the data reads nothing;
// the mapping just ends where the file does.
void checkUncompressed (const juce::File& file)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::AudioFormat* const formats[] { &wav, &aiff };

    for (auto* format : formats)
    {
        const std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader (format->createMemoryMappedReader (file));

        if (reader == nullptr)
            continue;

        const auto held = reader->mapEntireFile() ? reader->getMappedSection().getEnd() : 0;
        const auto announced = format == &aiff ? aiffAnnouncedLength (file).value_or (reader->lengthInSamples)
                                               : reader->lengthInSamples;

        if (held < announced)
            throw truncated (file, held, announced);

        return;
    }
}

juce::String describe (FLAC__StreamDecoderErrorStatus error, juce::int64 position)
{
    const auto at = " at sample " + juce::String (position);

    switch (error)
    {
        case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC: return "lost sync" + at;
        case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER: return "bad frame header" + at;
        case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH: return "frame CRC mismatch" + at;
        case FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM: return "unparseable frame" + at;
        case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA: return "a malformed metadata block";
    }

    return FLAC__StreamDecoderErrorStatusString[error] + at;
}

// FLAC: the whole file decoded one frame at a time, the decode stopping at the first error.
void checkFlac (const juce::File& file)
{
    struct Decode
    {
        bool hasStreamInfo = false;
        juce::int64 announced = 0; // 0 when the stream does not say
        juce::int64 held = 0;      // samples decoded so far
        std::optional<FLAC__StreamDecoderErrorStatus> error;
    };

    const auto countFrame = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*, void* state)
    {
        auto& decode = *static_cast<Decode*> (state);

        if (decode.error)
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

        decode.held += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto readStreamInfo = [] (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* state)
    {
        if (block->type == FLAC__METADATA_TYPE_STREAMINFO)
        {
            auto& decode = *static_cast<Decode*> (state);
            decode.hasStreamInfo = true;
            decode.announced = (juce::int64) block->data.stream_info.total_samples;
        }
    };
    const auto noteError = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus error, void* state)
    {
        auto& decode = *static_cast<Decode*> (state);

        if (! decode.error)
            decode.error = error;
    };

    const std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(),
                                                                                             &FLAC__stream_decoder_delete);
    Decode decode;

    // An all-zero signature means none was recorded; libFLAC then checks nothing.
    if (decoder == nullptr || ! FLAC__stream_decoder_set_md5_checking (decoder.get(), true))
        throw RenderError ("cannot read audio file " + file.getFullPathName() + ": out of memory");

    const auto status = FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), countFrame,
                                                        readStreamInfo, noteError, &decode);

    if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        throw RenderError ("cannot read audio file " + file.getFullPathName() + ": " + FLAC__StreamDecoderInitStatusString[status]);

    // A stream cut short ends the decode like any other, often with an error for the partial
    // frame it ends in. An error followed by more frames is damage: the decode stops there.
    const auto reachedTheEnd = FLAC__stream_decoder_process_until_end_of_stream (decoder.get())
                               || FLAC__stream_decoder_get_state (decoder.get()) == FLAC__STREAM_DECODER_END_OF_STREAM;
    const auto cutShort = reachedTheEnd && decode.held < decode.announced;

    if (decode.error && ! cutShort)
        throw damaged (file, describe (*decode.error, decode.held));

    if (! reachedTheEnd)
        throw RenderError ("cannot read audio file " + file.getFullPathName() + ": decoding stopped ("
                           + FLAC__StreamDecoderStateString[FLAC__stream_decoder_get_state (decoder.get())] + ")");

    if (! decode.hasStreamInfo)
        throw RenderError (file.getFullPathName() + " is truncated: it ends inside its header");

    if (decode.held < decode.announced)
        throw truncated (file, decode.held, decode.announced);

    if (! FLAC__stream_decoder_finish (decoder.get()))
        throw damaged (file, "its audio does not match the MD5 signature in its header");
}
} // namespace

void AudioIntegrity::check (const juce::File& file)
{
    // A file that says it is FLAC is decoded before anything else, so that damage anywhere in it,
    // its header included, is named as such. Any other file must first be one the renderer reads.
    if (startsAsFlac (file) || AudioFiles::open (file)->getFormatName() == juce::FlacAudioFormat().getFormatName())
        checkFlac (file);
    else
        checkUncompressed (file);
}

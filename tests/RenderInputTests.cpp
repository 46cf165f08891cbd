#include "AudioFiles.h"
#include "RenderToolFixture.h"
#include "TestLoop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>

// Inputs that JUCE's readers would take in silence although they are damaged, named for another
// format, not files at all, or out of reach: each is read right or refused with its reason.
class RenderInputTest : public RenderToolFixture
{
protected:
    static juce::String path (const juce::File& file) { return file.getFullPathName(); }

    juce::String outputPath() const { return path (folder.getChildFile ("out.wav")); }

    // The tool's render of `input`, which must succeed.
    juce::AudioBuffer<float> render (const juce::File& input) const
    {
        const auto run = runTool ({ path (input), "-o", outputPath(), "--plugin", SPINDREL_VST3_BUNDLE });
        EXPECT_EQ (run.exitCode, 0) << input.getFileName() << ": " << run.output;
        return run.exitCode == 0 ? AudioFiles::read (folder.getChildFile ("out.wav")).samples : juce::AudioBuffer<float>();
    }

    juce::String expectInputRefused (const juce::File& input, const juce::String& message) const
    {
        return expectRefusal ({ path (input), "-o", outputPath(), "--plugin", SPINDREL_VST3_BUNDLE }, message);
    }

    juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize())) << name;
        return file;
    }

    static juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        return bytes;
    }

    static void expectSameAudio (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected,
                                 const juce::String& what)
    {
        ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels()) << what;
        ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples()) << what;

        for (int channel = 0; channel < expected.getNumChannels(); ++channel)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                ASSERT_EQ (actual.getSample (channel, i), expected.getSample (channel, i)) << what << ", channel " << channel << ", sample " << i;
    }

    // Two bars of the built-in loop as a 16-bit stereo FLAC, whose STREAMINFO announces them.
    juce::File writeFlac (const juce::String& name)
    {
        return writeInput (name, TestLoop::create (120.0, sampleRate, 2), sampleRate, 16);
    }

    static constexpr int flacStreamInfoEnd = 42; // "fLaC", the block header and its 34 bytes
    static constexpr int flacMd5Start = flacStreamInfoEnd - 16;
};

namespace
{
// Big-endian 16-bit stereo frames of `audio`, as an AIFF's sound data holds them.
juce::MemoryBlock bigEndian16Bit (const juce::AudioBuffer<float>& audio)
{
    juce::MemoryOutputStream data;

    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            data.writeShortBigEndian ((short) juce::roundToInt (audio.getSample (channel, i) * 32767.0f));

    return data.getMemoryBlock();
}

// A stereo AIFF (or AIFF-C, with its version chunk and "NONE" compression) at 44.1 kHz whose COMM
// chunk announces `announcedFrames` and whose SSND chunk is sized for `chunkBytes` of sound data,
// of which `sound` is what the file holds.
juce::MemoryBlock aiff (const char* formType, int bitsPerSample, juce::uint32 announcedFrames, juce::uint32 chunkBytes,
                        const juce::MemoryBlock& sound)
{
    const bool compressionField = std::strcmp (formType, "AIFC") == 0;
    const juce::uint8 rate44100[10] { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 }; // 80-bit extended

    juce::MemoryOutputStream chunks;
    chunks.write (formType, 4);

    if (compressionField)
    {
        chunks.write ("FVER", 4);
        chunks.writeIntBigEndian (4);
        chunks.writeIntBigEndian ((int) 0xa2805140);
    }

    chunks.write ("COMM", 4);
    chunks.writeIntBigEndian (compressionField ? 24 : 18);
    chunks.writeShortBigEndian (2);
    chunks.writeIntBigEndian ((int) announcedFrames);
    chunks.writeShortBigEndian ((short) bitsPerSample);
    chunks.write (rate44100, sizeof (rate44100));

    if (compressionField)
    {
        chunks.write ("NONE", 4);
        chunks.writeShort (0); // an empty name, padded to an even length
    }

    chunks.write ("SSND", 4);
    chunks.writeIntBigEndian ((int) (8 + chunkBytes));
    chunks.writeIntBigEndian (0); // offset
    chunks.writeIntBigEndian (0); // block size

    juce::MemoryOutputStream file;
    file.write ("FORM", 4);
    file.writeIntBigEndian ((int) (chunks.getDataSize() + chunkBytes));
    file << chunks.getMemoryBlock() << sound;
    return file.getMemoryBlock();
}

// A second of silence as a plain PCM WAV whose samples of `bitsPerSample` sit in containers of
// `bytesPerSample`, as the format chunk's block alignment says.
juce::MemoryBlock wavWithContainers (int bitsPerSample, int bytesPerSample)
{
    const int numChannels = 2, rate = 44100, blockAlign = numChannels * bytesPerSample, dataBytes = rate * blockAlign;

    juce::MemoryOutputStream file;
    file.write ("RIFF", 4);
    file.writeInt (4 + 24 + 8 + dataBytes);
    file.write ("WAVEfmt ", 8);
    file.writeInt (16);
    file.writeShort (1); // PCM
    file.writeShort ((short) numChannels);
    file.writeInt (rate);
    file.writeInt (rate * blockAlign);
    file.writeShort ((short) blockAlign);
    file.writeShort ((short) bitsPerSample);
    file.write ("data", 4);
    file.writeInt (dataBytes);
    file.writeRepeatedByte (0, (size_t) dataBytes);
    return file.getMemoryBlock();
}
} // namespace

// libFLAC reports a damaged frame and moves on, and JUCE's reader then plays silence and shifts
// what follows; a header cut short plays as silence too. Each is refused, saying what is wrong.
TEST_F (RenderInputTest, DamagedFlacIsRefused)
{
    const auto announced = TestLoop::create (120.0, sampleRate, 2).getNumSamples();

    struct Case
    {
        const char* fileName;
        std::function<void (juce::MemoryBlock&)> damage;
        juce::String message;
    };

    const Case cases[] {
        { "flipped.flac",
          [] (juce::MemoryBlock& bytes)
          {
              for (size_t i = bytes.getSize() / 2; i < bytes.getSize() / 2 + 64; ++i)
                  bytes[i] = (char) ~bytes[i];
          },
          " is damaged: frame CRC mismatch at sample 86016" },
        { "wrong-md5.flac", [] (juce::MemoryBlock& bytes) { bytes[flacMd5Start] = (char) ~bytes[flacMd5Start]; },
          " is damaged: its audio does not match the MD5 signature in its header" },
        { "cut-in-metadata.flac", [] (juce::MemoryBlock& bytes) { bytes.setSize (flacStreamInfoEnd + 6); },
          " is truncated: it holds 0 of " + juce::String (announced) + " samples" },
        { "cut-in-streaminfo.flac", [] (juce::MemoryBlock& bytes) { bytes.setSize (flacStreamInfoEnd - 10); },
          " is truncated: it ends inside its header" },
    };

    for (const auto& c : cases)
    {
        const auto input = writeFlac (c.fileName);
        auto bytes = bytesOf (input);
        ASSERT_EQ ((juce::uint8) bytes[4] & 0x80, 0) << "the STREAMINFO block must not be the last one";
        c.damage (bytes);
        writeBytes (c.fileName, bytes);

        expectInputRefused (input, path (input) + c.message);
        input.deleteFile();
    }
}

// JUCE sizes a WAV's or AIFF's frames from the bits per sample, so 12 bits in 16-bit containers
// read as silence a third too long.
TEST_F (RenderInputTest, SamplesOfPartBytesAreRefusedByName)
{
    struct Case
    {
        const char* fileName;
        juce::MemoryBlock bytes;
        int bitsPerSample;
    };

    const Case cases[] {
        { "twelve.wav", wavWithContainers (12, 2), 12 },
        { "twenty.wav", wavWithContainers (20, 3), 20 },
        { "twelve.aiff", aiff ("AIFF", 12, 44100, 44100 * 4, juce::MemoryBlock (44100 * 4, true)), 12 },
    };

    for (const auto& c : cases)
        expectInputRefused (writeBytes (c.fileName, c.bytes),
                            path (folder.getChildFile (c.fileName)) + " holds " + juce::String (c.bitsPerSample)
                                + "-bit samples, which are not read; convert it to 16 or 24 bits");
}

// A device or a FIFO would be read forever or block; neither is opened, also when a link names
// it. (The FIFO lies outside the folder, which the fixture reads to see that nothing changed.)
TEST_F (RenderInputTest, InputThatIsNotAFileIsRefusedUnread)
{
    const juce::TemporaryFile fifo ("fifo");
    ASSERT_EQ (::mkfifo (path (fifo.getFile()).toRawUTF8(), 0600), 0);

    for (const auto& [name, target, kind] : { std::tuple { "device.wav", "/dev/zero", "a character device" },
                                              std::tuple { "fifo.wav", fifo.getFile().getFullPathName().toRawUTF8(), "a FIFO" } })
    {
        const auto link = folder.getChildFile (name);
        ASSERT_TRUE (juce::File (target).createSymbolicLink (link, false));
        expectInputRefused (link, "cannot read audio file " + path (link) + ": it is " + kind + ", not a regular file");
    }
}

// The content says what a file is, whatever its name: each renders as the same audio under its
// own name does, and a FLAC without an MD5 signature has nothing to be held against.
TEST_F (RenderInputTest, FormatIsToldByContentNotName)
{
    const auto wav = writeInput ("loop.wav", TestLoop::create (120.0, sampleRate, 1));
    const auto flac = writeFlac ("loop.flac");
    const auto sound = bigEndian16Bit (TestLoop::create (120.0, sampleRate, 1));
    const auto frames = (juce::uint32) sound.getSize() / 4;
    const auto plainAiff = writeBytes ("loop.aiff", aiff ("AIFF", 16, frames, frames * 4, sound));

    auto unsignedFlac = bytesOf (flac);
    std::fill_n (static_cast<char*> (unsignedFlac.getData()) + flacMd5Start, 16, 0);

    struct Case
    {
        juce::File original;
        const char* fileName;
        juce::MemoryBlock bytes;
    };

    const Case cases[] {
        { wav, "wav.flac", bytesOf (wav) },
        { flac, "flac.wav", bytesOf (flac) },
        { flac, "unsigned-flac.wave", unsignedFlac },
        { plainAiff, "loop.aifc", aiff ("AIFC", 16, frames, frames * 4, sound) },
    };

    for (const auto& c : cases)
    {
        const auto expected = render (c.original);
        expectSameAudio (render (writeBytes (c.fileName, c.bytes)), expected, c.fileName);
    }
}

// The reason the system gives for a file that cannot be opened. The superuser opens any file, so
// then the tool runs as nobody, in a folder anyone may write to.
TEST_F (RenderInputTest, UnreadableInputGivesTheReason)
{
    const auto input = writeInput ("locked.wav", constant (0.25f, 4410));
    ASSERT_EQ (::chmod (path (input).toRawUTF8(), 0), 0);

    juce::StringArray command;

    if (geteuid() == 0)
    {
        command.addArray ({ "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" });
        ASSERT_EQ (::chmod (path (folder).toRawUTF8(), 0777), 0);
    }

    command.addArray ({ SPINDREL_RENDER, path (input), "-o", outputPath(), "--plugin", SPINDREL_VST3_BUNDLE });
    const auto run = runProgram (command, juce::ChildProcess::wantStdErr);

    EXPECT_NE (run.exitCode, 0);
    EXPECT_EQ (run.output.trimEnd(), "spindrel-render: cannot read audio file " + path (input) + ": permission denied");
    EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
}

// JUCE takes an AIFF's length from the smaller of its COMM chunk and its SSND chunk's size, so a
// file whose chunk size was fitted to a cut looked almost whole; the frames COMM announces count.
TEST_F (RenderInputTest, ShortAiffIsHeldToTheFramesItsHeaderAnnounces)
{
    juce::MemoryBlock sound (44100 * 4 + 1, true);
    const auto input = writeBytes ("short.aiff", aiff ("AIFF", 16, 88200, 44102 * 4, sound));

    expectInputRefused (input, path (input) + " is truncated: it holds 44100 of 88200 samples");
}

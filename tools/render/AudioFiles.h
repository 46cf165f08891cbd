#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

class PendingFile;

// Reading WAV, AIFF and FLAC, and writing 32-bit float WAV.
namespace AudioFiles
{
struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

// The file's bytes from the start. Throws RenderError, with the reason, when the path is missing,
// names something other than a regular file once links are followed (a directory, a device or a
// FIFO, which could block or never end), or cannot be opened. Reads nothing.
std::unique_ptr<juce::FileInputStream> openStream (const juce::File& file);

// A reader for the file, to be read as a stream; the format is told by the content, whatever the
// name. Throws RenderError as openStream() does, and when the file is no WAV, AIFF or FLAC file,
// holds no audio, or holds WAV or AIFF samples of a size that is not whole bytes (which JUCE
// reads as silence of the wrong length).
std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file);

// The whole file in memory. Throws RenderError as open() does, and when reading fails.
Audio read (const juce::File& file);

// Reads `audio.getNumSamples()` samples from `position` on; throws RenderError when that fails.
void readStretch (juce::AudioFormatReader& reader, const juce::File& file, juce::AudioBuffer<float>& audio,
                  juce::int64 position);

// A 32-bit float WAV written one stretch after another into a file still to be put in place.
// Throws RenderError, naming the target and the system's reason, when the file cannot be written.
class FloatWavWriter
{
public:
    FloatWavWriter (PendingFile& destination, double sampleRate, int numChannels);

    void write (const juce::AudioBuffer<float>& samples);

    // Completes the header and checks that every byte reached the disk.
    void finish();

private:
    PendingFile& destination;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};
} // namespace AudioFiles

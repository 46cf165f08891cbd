#pragma once

#include <juce_core/juce_core.h>

// JUCE's readers fill what is missing from a cut-off file with silence and still report
// success, so an input is held against the length its header announces before it is rendered.
namespace AudioCompleteness
{
// Throws RenderError ("<file> is truncated: it holds N of M samples") when a WAV, AIFF or FLAC
// file holds less audio than its header announces. Files it cannot tell the length of are left
// to the reader to refuse. Reads in blocks, never the whole audio at once.
void check (const juce::File& file);
} // namespace AudioCompleteness

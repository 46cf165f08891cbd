#pragma once

#include <juce_core/juce_core.h>

// JUCE's readers fill what is missing from a cut-off file, or lost in a damaged FLAC frame, with
// silence and still report success, so an input is held against its header and, if FLAC,
// decoded in full before it is rendered.
namespace AudioIntegrity
{
// Throws RenderError when the file would not render as it was recorded: when AudioFiles::open
// would refuse it, when it holds less audio than its header announces ("<file> is truncated: it
// holds N of M samples"), or when a FLAC file fails to decode or to match the MD5 signature of
// its header ("<file> is damaged: ..."). The format is told by the content, whatever the name.
// Decodes one frame at a time, never the whole audio at once.
void check (const juce::File& file);
} // namespace AudioIntegrity

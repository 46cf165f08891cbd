#pragma once

#include "RenderError.h"

#include <juce_core/juce_core.h>

// JUCE's FileOutputStream buffers its writes and drops the failure of its last flush: on a full
// disk a file can come out short while every write reported success. Flushes `stream` and
// throws RenderError, naming `target`, unless the file holds everything written to it.
inline void expectWrittenInFull (juce::FileOutputStream& stream, const juce::File& target)
{
    stream.flush();
    const auto onDisk = stream.getFile().getSize();

    if (stream.getStatus().failed())
        throw RenderError ("cannot write " + target.getFullPathName() + ": " + stream.getStatus().getErrorMessage());

    if (onDisk < stream.getPosition())
        throw RenderError ("cannot write " + target.getFullPathName() + ": only " + juce::String (onDisk) + " of "
                           + juce::String (stream.getPosition()) + " bytes reached the disk");
}

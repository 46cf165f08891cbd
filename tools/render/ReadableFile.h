#pragma once

#include <juce_core/juce_core.h>

// Why a file given to be read cannot be: "no such file", "it is a directory", "it is a character
// device, not a regular file" (which would be read forever), or the system's reason for refusing
// to open it ("permission denied"). Empty when it can be read.
juce::String readableFileProblem (const juce::File& file);

#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

// A problem with the command line or its inputs: the renderer prints the message as one line
// and exits non-zero without writing anything.
class RenderError : public std::runtime_error
{
public:
    explicit RenderError (const juce::String& message) : std::runtime_error (message.toStdString()) {}
};

#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <stdexcept>

// A problem with the command line or its inputs: the renderer prints the message as one line
// and exits non-zero without writing anything.
class RenderError : public std::runtime_error
{
public:
    explicit RenderError (const juce::String& message) : std::runtime_error (message.toStdString()) {}
};

// The system's reason for a failure as it reads inside a message: "permission denied".
inline juce::String systemReason (const juce::String& reason)
{
    return reason.substring (0, 1).toLowerCase() + reason.substring (1);
}

inline juce::String systemReason (int error)
{
    return systemReason (juce::String::fromUTF8 (std::strerror (error)));
}

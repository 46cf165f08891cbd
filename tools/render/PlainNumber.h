#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <regex>

// A plain decimal number ("12", "-0.5", "1e3") and nothing else around it, so that whatever
// else reads the same text (the plug-in's own text reading) sees the same number.
inline std::optional<double> parsePlainNumber (const juce::String& text)
{
    static const std::regex number { R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)" };
    const auto trimmed = text.trim().toStdString();

    if (! std::regex_match (trimmed, number))
        return std::nullopt;

    return std::strtod (trimmed.c_str(), nullptr);
}

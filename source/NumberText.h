#pragma once

#include <juce_core/juce_core.h>

// Reading numbers from texts that hosts, users and saved states hand in. JUCE's reading gathers
// an exponent's digits in an int, which overflows from ten digits on; no float needs more than
// four, so longer exponents are caught or shortened before JUCE sees them.
namespace NumberText
{
bool hasOversizedExponent (const juce::String& text);

// The leading number as juce::String::getFloatValue reads it (0 without one); an exponent past
// float's reach reads as infinity or zero.
float readFloat (const juce::String& text);
} // namespace NumberText

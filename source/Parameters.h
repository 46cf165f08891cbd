#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Identifiers double as the keys of the saved state; they are declared in the order in which
// createParameterLayout adds the parameters, which is the order hosts list them in.
namespace ParameterIds
{
extern const juce::String on;
extern const juce::String speed;
extern const juce::String refresh;
extern const juce::String depth;
extern const juce::String shape;
extern const juce::String offset;
extern const juce::String slice;
extern const juce::String input;
extern const juce::String mix;
extern const juce::String output;
} // namespace ParameterIds

namespace ParameterNames
{
extern const juce::String on;
extern const juce::String speed;
extern const juce::String refresh;
extern const juce::String depth;
extern const juce::String shape;
extern const juce::String offset;
extern const juce::String slice;
extern const juce::String input;
extern const juce::String mix;
extern const juce::String output;
} // namespace ParameterNames

// Triplet, straight and dotted per division, then one and two bars; the engine keeps
// their lengths in beats in the same order.
extern const juce::StringArray noteDivisionNames;

/*
 * Defines the identifier and display-name strings declared in Parameters.h, and the twenty
 * note-division names.
 */
#include "Parameters.h"

// Each identifier beside its display name. Hosts list the parameters in the order in which
// createParameterLayout adds them, not in this one.
const juce::String ParameterIds::on { "on" };
// The editor joins each identifier with "Slider", "Label" or "Button" to form component IDs, so
// renaming one changes those as well as the saved-state key.
const juce::String ParameterNames::on { "On" };
const juce::String ParameterIds::speed { "speed" };
const juce::String ParameterNames::speed { "Speed" };
const juce::String ParameterIds::refresh { "refresh" };
const juce::String ParameterNames::refresh { "Refresh" };
const juce::String ParameterIds::depth { "depth" };
const juce::String ParameterNames::depth { "Depth" };
const juce::String ParameterIds::shape { "shape" };
const juce::String ParameterNames::shape { "Shape" };
const juce::String ParameterIds::offset { "offset" };
const juce::String ParameterNames::offset { "Offset" };
const juce::String ParameterIds::slice { "slice" };
const juce::String ParameterNames::slice { "Slice" };
const juce::String ParameterIds::input { "input" };
const juce::String ParameterNames::input { "Input" };
const juce::String ParameterIds::mix { "mix" };
const juce::String ParameterNames::mix { "Mix" };
const juce::String ParameterIds::output { "output" };
const juce::String ParameterNames::output { "Output" };

// A choice value indexes this list, 0 for "1/64 T" to 19 for "2 BARS"; the editor truncates values
// to pick a name and matches typed text exactly, case included.
const juce::StringArray noteDivisionNames {
    "1/64 T", "1/64", "1/64 D",
    "1/32 T", "1/32", "1/32 D",
    "1/16 T", "1/16", "1/16 D",
    "1/8 T",  "1/8",  "1/8 D",
    "1/4 T",  "1/4",  "1/4 D",
    "1/2 T",  "1/2",  "1/2 D",
    "1 BAR",  "2 BARS"
};

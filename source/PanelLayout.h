#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the editor's controls lie, in window pixels. The editor places its controls by these
// rectangles and the skin generator (tools/skin-generator) draws the art under them from the
// same ones, so the two cannot drift apart.
namespace PanelLayout
{
constexpr int windowWidth = 800;
constexpr int windowHeight = 500;

struct Knob
{
    const char* caption; // printed under the knob by the skin
    juce::Rectangle<int> knob;
    juce::Rectangle<int> label;
};

inline const juce::Rectangle<int> onButton { 377, 151, 47, 23 };

inline const Knob speed   { "SPEED",   { 65, 149, 166, 166 },  { 76, 88, 145, 25 } };
inline const Knob refresh { "REFRESH", { 569, 149, 166, 166 }, { 579, 88, 145, 25 } };
inline const Knob depth   { "DEPTH",   { 334, 229, 38, 38 },   { 320, 212, 64, 13 } };
inline const Knob shape   { "SHAPE",   { 429, 229, 38, 38 },   { 415, 212, 64, 13 } };
inline const Knob offset  { "OFFSET",  { 334, 309, 38, 38 },   { 320, 293, 64, 13 } };
inline const Knob slice   { "SLICE",   { 429, 309, 38, 38 },   { 415, 293, 64, 13 } };
inline const Knob input   { "IN",      { 46, 414, 38, 38 },    { 33, 397, 64, 13 } };
inline const Knob mix     { "MIX",     { 375, 414, 38, 38 },   { 362, 397, 64, 13 } };
inline const Knob output  { "OUT",     { 703, 414, 38, 38 },   { 690, 397, 64, 13 } };

// The skin's three kinds of knob: the large note-division knobs, the small effect knobs and the
// level knobs along the bottom.
inline const Knob* const largeKnobs[] { &speed, &refresh };
inline const Knob* const smallKnobs[] { &depth, &shape, &offset, &slice };
inline const Knob* const levelKnobs[] { &input, &mix, &output };
} // namespace PanelLayout

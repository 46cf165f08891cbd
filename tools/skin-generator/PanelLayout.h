#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the editor places its controls, in window pixels. The skin is drawn from these same
// rectangles so that the art under every control matches the control exactly.
namespace PanelLayout
{
    constexpr int windowWidth = 800;
    constexpr int windowHeight = 500;
    constexpr int skinScale = 4;

    struct Knob
    {
        const char* caption;
        juce::Rectangle<float> knob;
        juce::Rectangle<float> label;
    };

    inline const juce::Rectangle<float> onButton { 377.0f, 151.0f, 47.0f, 23.0f };

    inline const Knob largeKnobs[] {
        { "SPEED",   { 65.0f, 149.0f, 166.0f, 166.0f }, { 76.0f, 88.0f, 145.0f, 25.0f } },
        { "REFRESH", { 569.0f, 149.0f, 166.0f, 166.0f }, { 579.0f, 88.0f, 145.0f, 25.0f } },
    };

    inline const Knob smallKnobs[] {
        { "DEPTH",  { 334.0f, 229.0f, 38.0f, 38.0f }, { 320.0f, 212.0f, 64.0f, 13.0f } },
        { "SHAPE",  { 429.0f, 229.0f, 38.0f, 38.0f }, { 415.0f, 212.0f, 64.0f, 13.0f } },
        { "OFFSET", { 334.0f, 309.0f, 38.0f, 38.0f }, { 320.0f, 293.0f, 64.0f, 13.0f } },
        { "SLICE",  { 429.0f, 309.0f, 38.0f, 38.0f }, { 415.0f, 293.0f, 64.0f, 13.0f } },
    };

    inline const Knob levelKnobs[] {
        { "IN",  { 46.0f, 414.0f, 38.0f, 38.0f }, { 33.0f, 397.0f, 64.0f, 13.0f } },
        { "MIX", { 375.0f, 414.0f, 38.0f, 38.0f }, { 362.0f, 397.0f, 64.0f, 13.0f } },
        { "OUT", { 703.0f, 414.0f, 38.0f, 38.0f }, { 690.0f, 397.0f, 64.0f, 13.0f } },
    };

    // The knobs turn through JUCE's default rotary arc: 1.2 pi to 2.8 pi, i.e. 144 degrees
    // either side of straight up.
    constexpr float rotaryStart = juce::MathConstants<float>::pi * 1.2f;
    constexpr float rotaryEnd = juce::MathConstants<float>::pi * 2.8f;

    // speed and refresh each choose one of twenty note divisions.
    constexpr int noteDivisionCount = 20;
}

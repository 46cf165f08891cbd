#pragma once

#include <juce_graphics/juce_graphics.h>

#include "PanelLayout.h"

// Draws the editor's panel art at four times the window size. The on and off skins come out
// identical except at the switch.
class SkinPainter
{
public:
    // The skin's pixels per window pixel.
    static constexpr int scale = 4;

    explicit SkinPainter (juce::Typeface::Ptr typeface);

    juce::Image paint (bool switchOn) const;

    // The part of the panel that depends on the switch, in window pixels.
    static juce::Rectangle<float> switchArea();

private:
    enum class Align { left, centre, right };

    void paintGround (juce::Graphics& g) const;
    void paintTitle (juce::Graphics& g) const;
    void paintDividers (juce::Graphics& g) const;
    void paintScrews (juce::Graphics& g) const;
    void paintLabelField (juce::Graphics& g, juce::Rectangle<float> label) const;
    void paintLargeKnob (juce::Graphics& g, const PanelLayout::Knob& knob) const;
    void paintSmallKnob (juce::Graphics& g, const PanelLayout::Knob& knob, juce::Colour top, juce::Colour bottom) const;
    void paintSwitch (juce::Graphics& g, bool switchOn) const;

    void drawCaption (juce::Graphics& g, const juce::String& text, float height, float tracking,
                      float x, Align align, float top, juce::Colour colour, float embolden = 0.0f) const;

    juce::Typeface::Ptr typeface;
};

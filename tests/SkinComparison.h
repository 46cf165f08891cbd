#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// Pixel comparisons between what a window shows and the skins it is drawn from. Header-only:
// used by tests built on the plug-in's own JUCE and by those built on the host's.

// A skin image drawn onto the window's area the way the editor draws it.
inline juce::Image skinAtWindowSize (const void* data, int size)
{
    const auto skin = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    juce::Image image (juce::Image::ARGB, 800, 500, true);
    juce::Graphics g (image);
    g.drawImage (skin, { 0.0f, 0.0f, 800.0f, 500.0f }, juce::RectanglePlacement::stretchToFit);
    return image;
}

// The mean difference per colour channel (0 to 255) of two images over an area.
inline double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    double sum = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                 + std::abs (p.getBlue() - q.getBlue());
        }

    return sum / (3.0 * area.getWidth() * area.getHeight());
}

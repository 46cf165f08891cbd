#pragma once

#include "PanelLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

// Pixel comparisons of what a window shows with the skins it is drawn from, and of skins with
// each other. Header-only: used by tests built on the plug-in's own JUCE and by those built on
// the host's.

// A skin image drawn onto the window's area the way the editor draws it.
inline juce::Image skinAtWindowSize (const void* data, int size)
{
    const auto skin = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    juce::Image image (juce::Image::ARGB, PanelLayout::windowWidth, PanelLayout::windowHeight, true);
    juce::Graphics g (image);
    g.drawImage (skin, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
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

// Where two images differ pixel for pixel over the area both cover, with the largest difference
// in any channel, alpha included.
struct PixelDifference
{
    int pixels = 0;
    juce::Rectangle<int> area;
    int largest = 0;
};

inline PixelDifference exactDifference (const juce::Image& a, const juce::Image& b)
{
    PixelDifference difference;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < std::min (pa.height, pb.height); ++y)
        for (int x = 0; x < std::min (pa.width, pb.width); ++x)
        {
            const auto p = pa.getPixelColour (x, y);
            const auto q = pb.getPixelColour (x, y);

            if (p == q)
                continue;

            ++difference.pixels;
            const juce::Rectangle<int> pixel (x, y, 1, 1);
            difference.area = difference.area.isEmpty() ? pixel : difference.area.getUnion (pixel);
            difference.largest = std::max ({ difference.largest, std::abs (p.getRed() - q.getRed()),
                                             std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()),
                                             std::abs (p.getAlpha() - q.getAlpha()) });
        }

    return difference;
}

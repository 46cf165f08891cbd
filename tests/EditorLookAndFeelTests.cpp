#include "PluginEditor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// A knob drawn alone on a transparent image, so every coloured pixel is the look-and-feel's.
juce::Image renderKnob (juce::LookAndFeel& lookAndFeel, int width, int height, double proportion)
{
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);
    slider.setValue (proportion, juce::dontSendNotification);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setBounds (0, 0, width, height);

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    slider.paintEntireComponent (g, false);
    slider.setLookAndFeel (nullptr);
    return image;
}

struct PixelPoint
{
    double x, y;
};

// A point at a distance from the centre, in a direction measured clockwise from straight up.
PixelPoint along (PixelPoint centre, double degreesClockwiseFromUp, double distance)
{
    const auto radians = degreesClockwiseFromUp * pi / 180.0;
    return { centre.x + distance * std::sin (radians), centre.y - distance * std::cos (radians) };
}

// The pixel whose centre lies nearest the point.
juce::Colour pixelAt (const juce::Image& image, PixelPoint point)
{
    return image.getPixelAt ((int) std::floor (point.x), (int) std::floor (point.y));
}

// Partly covered pixels come back unpremultiplied from 8 bits, so their colour is only near the ink's.
bool isInk (juce::Colour pixel, juce::Colour ink)
{
    return pixel.getAlpha() > 100 && std::abs (pixel.getRed() - ink.getRed()) <= 4
        && std::abs (pixel.getGreen() - ink.getGreen()) <= 4 && std::abs (pixel.getBlue() - ink.getBlue()) <= 4;
}

// Where the opaque part of the image lies, seen from the centre.
struct Coverage
{
    double centroidDistance = 0.0;
    double centroidDegrees = 0.0;
    double nearest = 1.0e9;
    double farthest = 0.0;
    double area = 0.0;
};

Coverage measure (const juce::Image& image, PixelPoint centre, double maximumDistance)
{
    Coverage coverage;
    double weightedX = 0.0, weightedY = 0.0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto dx = x + 0.5 - centre.x;
            const auto dy = y + 0.5 - centre.y;
            const auto distance = std::hypot (dx, dy);
            const auto alpha = image.getPixelAt (x, y).getFloatAlpha();

            if (distance > maximumDistance || alpha == 0.0f)
                continue;

            coverage.area += alpha;
            weightedX += alpha * dx;
            weightedY += alpha * dy;

            if (alpha > 0.5f)
            {
                coverage.nearest = std::min (coverage.nearest, distance);
                coverage.farthest = std::max (coverage.farthest, distance);
            }
        }

    weightedX /= coverage.area;
    weightedY /= coverage.area;
    coverage.centroidDistance = std::hypot (weightedX, weightedY);
    coverage.centroidDegrees = std::fmod (std::atan2 (weightedX, -weightedY) * 180.0 / pi + 360.0, 360.0);
    return coverage;
}

double angularDistance (double a, double b)
{
    const auto d = std::fmod (std::abs (a - b), 360.0);
    return std::min (d, 360.0 - d);
}

// JUCE's default rotary arc runs from 216 degrees clockwise from up, through straight up, to 144.
struct KnobPosition
{
    double proportion;
    double degreesClockwiseFromUp;
    const char* name;
};

const KnobPosition positions[] = {
    { 0.0, 216.0, "minimum, down and to the left" },
    { 0.5, 0.0,   "middle, straight up" },
    { 1.0, 144.0, "maximum, down and to the right" },
};

// The pointer bar: inner and outer end, width and colour, as the knob's numbers give them.
struct Pointer
{
    double inner, outer, width;
    juce::Colour colour;
};

void expectPointer (const juce::Image& image, PixelPoint centre, const KnobPosition& position, const Pointer& pointer,
                    double pointerZone)
{
    SCOPED_TRACE (position.name);
    const auto coverage = measure (image, centre, pointerZone);
    const auto length = pointer.outer - pointer.inner;

    // The bar's middle lies halfway along, in the knob's direction.
    EXPECT_NEAR (coverage.centroidDistance, pointer.inner + 0.5 * std::min (length, pointerZone - pointer.inner), 0.6);
    EXPECT_LT (angularDistance (coverage.centroidDegrees, position.degreesClockwiseFromUp), 1.0);
    EXPECT_NEAR (coverage.nearest, pointer.inner, 1.0);

    if (pointer.outer < pointerZone)
    {
        EXPECT_NEAR (coverage.farthest, pointer.outer, 1.0);
        EXPECT_NEAR (coverage.area, length * pointer.width, 0.06 * length * pointer.width);
    }

    // Solid along its axis, clear beside it, before it, beyond it and on the opposite side.
    for (double t : { 0.2, 0.5, 0.8 })
    {
        const auto distance = pointer.inner + t * length;
        EXPECT_TRUE (isInk (pixelAt (image, along (centre, position.degreesClockwiseFromUp, distance)), pointer.colour))
            << "on the axis at " << distance;
        EXPECT_EQ (pixelAt (image, along (centre, position.degreesClockwiseFromUp + 180.0, distance)).getAlpha(), 0);

        const auto side = std::atan ((0.5 * pointer.width + 1.8) / distance) * 180.0 / pi;
        for (double offset : { -side, side })
            EXPECT_EQ (pixelAt (image, along (centre, position.degreesClockwiseFromUp + offset, distance)).getAlpha(), 0)
                << "beside, at " << distance;
    }

    EXPECT_EQ (pixelAt (image, along (centre, position.degreesClockwiseFromUp, pointer.inner - 2.0)).getAlpha(), 0);
}
} // namespace

TEST (LargeKnobLook, DrawsOnlyALightGreyPointerAtTheKnobsAngle)
{
    SpindrelAudioProcessorEditor::LargeSliderLookAndFeel lookAndFeel;
    // Radius 83 * 0.97 = 80.51; the 4-pixel bar runs from 2 beyond it inwards for 0.75 of it.
    const Pointer pointer { 82.51 - 0.75 * 80.51, 82.51, 4.0, juce::Colour (0xffededed) };

    for (const auto& position : positions)
    {
        const auto image = renderKnob (lookAndFeel, 166, 166, position.proportion);
        expectPointer (image, { 83.0, 83.0 }, position, pointer, 200.0);
        EXPECT_EQ (pixelAt (image, along ({ 83.0, 83.0 }, position.degreesClockwiseFromUp, 84.3)).getAlpha(), 0)
            << position.name << ": nothing beyond the pointer's end";
    }
}

TEST (SmallKnobLook, DrawsAWhitePointerInsideAThinWhiteRing)
{
    SpindrelAudioProcessorEditor::SmallSliderLookAndFeel lookAndFeel;
    // Radius 19 * 0.85 = 16.15; the 2-pixel bar runs from 2 beyond it inwards for 0.9 of it,
    // its tip meeting the ring.
    const Pointer pointer { 18.15 - 0.9 * 16.15, 18.15, 2.0, juce::Colours::white };
    const PixelPoint centre { 19.0, 19.0 };

    for (const auto& position : positions)
    {
        const auto image = renderKnob (lookAndFeel, 38, 38, position.proportion);
        expectPointer (image, centre, position, pointer, 16.5);

        // The ring: a circle of diameter 36 about the centre, one pixel wide, and nothing else outside the bar.
        for (double degrees = 0.0; degrees < 360.0; degrees += 10.0)
        {
            SCOPED_TRACE (degrees);
            juce::Colour strongest;
            for (double distance = 17.0; distance <= 19.0; distance += 0.25)
            {
                const auto pixel = pixelAt (image, along (centre, degrees, distance));
                if (pixel.getAlpha() > strongest.getAlpha())
                    strongest = pixel;
            }

            EXPECT_GT (strongest.getAlpha(), 120);
            EXPECT_EQ (pixelAt (image, along (centre, degrees, 20.0)).getAlpha(), 0);
            EXPECT_TRUE (isInk (strongest, juce::Colours::white));

            if (angularDistance (degrees, position.degreesClockwiseFromUp) > 20.0)
            {
                EXPECT_EQ (pixelAt (image, along (centre, degrees, 15.5)).getAlpha(), 0);
            }
        }
    }
}

TEST (SmallKnobLook, TakesTheRadiusFromTheTruncatedHalfOfTheShorterSide)
{
    SpindrelAudioProcessorEditor::SmallSliderLookAndFeel lookAndFeel;
    // 37 by 40: half of 37 is 18, so the radius is 15.3 and the bar ends at 17.3, straight up from (18.5, 20).
    const auto image = renderKnob (lookAndFeel, 37, 40, 0.5);
    const auto coverage = measure (image, { 18.5, 20.0 }, 16.0);

    EXPECT_NEAR (coverage.nearest, 17.3 - 0.9 * 15.3, 1.0);
    EXPECT_LT (angularDistance (coverage.centroidDegrees, 0.0), 1.0);
    // The ring is an ellipse of 35 by 38 and stays inside the bounds.
    EXPECT_GT (image.getPixelAt (1, 20).getAlpha(), 60);
    EXPECT_GT (image.getPixelAt (18, 1).getAlpha(), 60);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
}

TEST (LabelLook, BlackTextWithoutGroundOrFrame)
{
    SpindrelAudioProcessorEditor::LargeLabelLookAndFeel lookAndFeel;
    juce::Label label;
    label.setLookAndFeel (&lookAndFeel);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (13.0f));
    label.setText ("100.00 %", juce::dontSendNotification);
    label.setBounds (0, 0, 64, 13);

    juce::Image image (juce::Image::ARGB, 64, 13, true);
    {
        juce::Graphics g (image);
        label.paintEntireComponent (g, false);
    }

    int inked = 0;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (pixel.getAlpha() > 0)
            {
                ++inked;
                EXPECT_EQ (pixel.withAlpha ((juce::uint8) 255), juce::Colours::black);
            }
        }

    EXPECT_GT (inked, 20);
    // No frame: the border pixels stay clear.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (63, 12).getAlpha(), 0);
    label.setLookAndFeel (nullptr);
}

TEST (LabelLook, CentresTheTypingFieldAndDrawsNoOutline)
{
    SpindrelAudioProcessorEditor::LargeLabelLookAndFeel lookAndFeel;
    juce::TextEditor field;
    field.setLookAndFeel (&lookAndFeel);
    field.setJustification (juce::Justification::centredLeft);
    field.setBounds (0, 0, 64, 13);

    juce::Image image (juce::Image::ARGB, 64, 13, true);
    {
        juce::Graphics g (image);
        field.paintEntireComponent (g, false);
    }

    EXPECT_TRUE (field.getJustificationType() == juce::Justification::centred);

    // The field is filled with its own background colour right to the edge, where JUCE's look
    // would draw an outline.
    const auto background = field.findColour (juce::TextEditor::backgroundColourId);
    EXPECT_EQ (image.getPixelAt (0, 0), background);
    EXPECT_EQ (image.getPixelAt (63, 12), background);

    juce::LookAndFeel_V4 plainLook;
    field.setLookAndFeel (&plainLook);
    const auto plain = field.createComponentSnapshot (field.getLocalBounds());
    EXPECT_NE (plain.getPixelAt (0, 0), background);
    field.setLookAndFeel (nullptr);
}

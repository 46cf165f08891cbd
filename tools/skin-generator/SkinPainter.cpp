/*
 * Renders the editor's panel art into an image, either with the power switch lit or unlit. `paint`
 * makes an image `scale` times the window size and installs a matching transform, so every later
 * step draws in the window-pixel coordinates of PanelLayout. It then layers the ground, the title
 * band, the grooves, the screws, each knob over its label field, and finally the switch, with each
 * step painting over the ones before it. Only `paintSwitch` looks at `switchOn`, which is why the
 * two skins can differ only around `switchArea`. The helper functions set a fill that the next
 * fill call uses, and `drawCaption` turns text in the constructor's typeface into glyph paths.
 */
#include "SkinPainter.h"

namespace
{
    // The knobs turn through JUCE's default rotary arc: 1.2 pi to 2.8 pi, i.e. 144 degrees
    // either side of straight up.
    constexpr float rotaryStart = juce::MathConstants<float>::pi * 1.2f;
    constexpr float rotaryEnd = juce::MathConstants<float>::pi * 2.8f;

    // speed and refresh each choose one of twenty note divisions.
    constexpr int noteDivisionCount = 20;

    namespace Palette
    {
        const juce::Colour groundTop { 0xffe6e7e9 };
        const juce::Colour groundBottom { 0xffd5d7da };
        const juce::Colour titleTop { 0xff2c2f34 };
        const juce::Colour titleBottom { 0xff1b1d20 };
        const juce::Colour titleText { 0xfff3f4f6 };
        const juce::Colour makerText { 0xff9aa4b0 };
        const juce::Colour accent { 0xff2f7fe0 };
        const juce::Colour accentDark { 0xff1454a6 };
        const juce::Colour caption { 0xff34373c };
        const juce::Colour tick { 0xff41454b };
        const juce::Colour labelField { 0xffeef0f2 };
        const juce::Colour switchOff { 0xff9ea3a9 };
        const juce::Colour switchOffDark { 0xff7d8288 };
        const juce::Colour knobTop { 0xff3a3d42 };
        const juce::Colour knobBottom { 0xff0a0b0c };
        const juce::Colour levelKnobTop { 0xff3a88e2 };
        const juce::Colour levelKnobBottom { 0xff12498f };
    }

    // JUCE measures this angle clockwise from straight up. So `rotaryStart` at 1.2 pi lies 144
    // degrees anticlockwise of the top, and `rotaryEnd` at 2.8 pi lies 144 degrees clockwise of
    // it.
    juce::Point<float> onArc (juce::Point<float> centre, float radius, float angle)
    {
        return centre.getPointOnCircumference (radius, angle);
    }

    juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
    {
        return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
    }

    // A soft round shadow: opaque at the given radius, fading out over the blur distance.
    void fillRoundShadow (juce::Graphics& g, juce::Point<float> centre, float radius, float blur, float opacity)
    {
        // The radial gradient is full strength out to radius − blur/2, 45% at radius, and clear at
        // radius + blur. For a screw with radius 4.5 and blur 1.5, outer is 6 and the stops fall
        // at 0.625 and 0.75. `jlimit` keeps the inner stop at zero or above when blur exceeds
        // twice the radius.
        const auto outer = radius + blur;
        juce::ColourGradient shade (juce::Colours::black.withAlpha (opacity), centre,
                                    juce::Colours::transparentBlack, centre.translated (outer, 0.0f), true);
        const auto inner = (radius - blur * 0.5f) / outer;
        shade.addColour (juce::jlimit (0.0, 1.0, (double) inner), juce::Colours::black.withAlpha (opacity));
        shade.addColour ((double) (radius / outer), juce::Colours::black.withAlpha (opacity * 0.45f));
        g.setGradientFill (shade);
        g.fillEllipse (circle (centre, outer));
    }

    void fillVertical (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom)
    {
        // This only sets the fill. The caller must fill the same area next, or the gradient's ends
        // will not line up with the shape.
        g.setGradientFill (juce::ColourGradient::vertical (top, area.getY(), bottom, area.getBottom()));
    }

    // A line cut into the panel: a dark stroke with a light one beneath it.
    void drawGroove (juce::Graphics& g, juce::Line<float> line, juce::Point<float> lightOffset)
    {
        // The light stroke is drawn first so the dark one lies on top where they overlap. The
        // offset moves the light stroke one pixel right for vertical grooves and one pixel down
        // for the horizontal one.
        g.setColour (juce::Colours::white.withAlpha (0.7f));
        g.drawLine ({ line.getStart() + lightOffset, line.getEnd() + lightOffset }, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.13f));
        g.drawLine (line, 1.0f);
    }
}

SkinPainter::SkinPainter (juce::Typeface::Ptr typefaceToUse)
    : typeface (std::move (typefaceToUse))
{
}

juce::Rectangle<float> SkinPainter::switchArea()
{
    // The area covers the button, the ON caption below it and the lit glow around it. From {377,
    // 151, 47, 23}, the bottom moves from 174 to 194, and expanding gives {369, 145, 63, 55}.
    const auto button = PanelLayout::onButton.toFloat();
    return button.withBottom (button.getBottom() + 20.0f).expanded (8.0f, 6.0f);
}

juce::Image SkinPainter::paint (bool switchOn) const
{
    using namespace PanelLayout;

    // The image starts cleared to transparent. The ground, painted first over the whole
    // transformed panel, is what leaves no transparent pixel for Main's check to find.
    juce::Image image (juce::Image::ARGB, windowWidth * scale, windowHeight * scale, true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.addTransform (juce::AffineTransform::scale ((float) scale));

    paintGround (g);
    paintTitle (g);
    paintDividers (g);
    paintScrews (g);

    for (const auto* knob : largeKnobs)
    {
        paintLabelField (g, knob->label.toFloat());
        paintLargeKnob (g, *knob);
    }

    for (const auto* knob : smallKnobs)
    {
        paintLabelField (g, knob->label.toFloat());
        paintSmallKnob (g, *knob, Palette::knobTop, Palette::knobBottom);
    }

    for (const auto* knob : levelKnobs)
    {
        paintLabelField (g, knob->label.toFloat());
        paintSmallKnob (g, *knob, Palette::levelKnobTop, Palette::levelKnobBottom);
    }

    paintSwitch (g, switchOn);
    return image;
}

void SkinPainter::paintGround (juce::Graphics& g) const
{
    const juce::Rectangle<float> panel { 0.0f, 0.0f, (float) PanelLayout::windowWidth, (float) PanelLayout::windowHeight };
    fillVertical (g, panel, Palette::groundTop, Palette::groundBottom);
    g.fillRect (panel);

    // A faint light falling from the top centre keeps the large grey field from looking flat.
    juce::ColourGradient glow (juce::Colours::white.withAlpha (0.35f), panel.getCentreX(), 60.0f,
                               juce::Colours::white.withAlpha (0.0f), panel.getCentreX() + 520.0f, 60.0f, true);
    g.setGradientFill (glow);
    g.fillRect (panel);
}

void SkinPainter::paintTitle (juce::Graphics& g) const
{
    const juce::Rectangle<float> band { 0.0f, 0.0f, (float) PanelLayout::windowWidth, 64.0f };

    fillVertical (g, band.withBottom (band.getBottom() + 8.0f),
                  juce::Colours::black.withAlpha (0.22f), juce::Colours::black.withAlpha (0.0f));
    g.fillRect (band.withY (band.getBottom()).withHeight (8.0f));

    fillVertical (g, band, Palette::titleTop, Palette::titleBottom);
    g.fillRect (band);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.fillRect (band.withHeight (1.0f));

    // The bottom three pixels of the band are repainted as a blue accent stripe.
    fillVertical (g, band.withY (band.getBottom() - 3.0f).withHeight (3.0f), Palette::accent, Palette::accentDark);
    g.fillRect (band.withY (band.getBottom() - 3.0f).withHeight (3.0f));

    // The title starts at x 40 and the maker's name ends at x 760, each measured by its ink rather
    // than its font box.
    drawCaption (g, "SPINDREL", 26.0f, 0.32f, 40.0f, Align::left, 20.0f, Palette::titleText, 0.8f);
    drawCaption (g, "QUELLMARK", 11.0f, 0.42f, 760.0f, Align::right, 27.0f, Palette::makerText, 0.15f);
}

void SkinPainter::paintDividers (juce::Graphics& g) const
{
    drawGroove (g, { 278.0f, 96.0f, 278.0f, 362.0f }, { 1.0f, 0.0f });
    drawGroove (g, { 522.0f, 96.0f, 522.0f, 362.0f }, { 1.0f, 0.0f });
    drawGroove (g, { 24.0f, 382.0f, 776.0f, 382.0f }, { 0.0f, 1.0f });
}

void SkinPainter::paintScrews (juce::Graphics& g) const
{
    const juce::Point<float> screws[] { { 16.0f, 80.0f }, { 784.0f, 80.0f }, { 16.0f, 484.0f }, { 784.0f, 484.0f } };
    // Each screw's slot angle is the entry with the same index, so both arrays must stay the same
    // length. The cross is drawn as the slot plus a copy of it turned a quarter turn.
    const float slotAngles[] { 0.35f, 1.1f, -0.6f, 0.8f };

    for (size_t i = 0; i < std::size (screws); ++i)
    {
        const auto centre = screws[i];
        fillRoundShadow (g, centre.translated (0.0f, 0.8f), 4.5f, 1.5f, 0.35f);
        const auto head = circle (centre, 4.5f);
        fillVertical (g, head, juce::Colour (0xfff4f5f6), juce::Colour (0xffa9aeb4));
        g.fillEllipse (head);
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        g.drawEllipse (head, 0.4f);

        const auto slot = juce::Point<float> (3.0f, 0.0f).rotatedAboutOrigin (slotAngles[i]);
        g.setColour (juce::Colour (0xff6b7077));
        g.drawLine ({ centre - slot, centre + slot }, 0.75f);
        g.drawLine ({ centre - slot.rotatedAboutOrigin (juce::MathConstants<float>::halfPi),
                      centre + slot.rotatedAboutOrigin (juce::MathConstants<float>::halfPi) }, 0.75f);
    }
}

void SkinPainter::paintLabelField (juce::Graphics& g, juce::Rectangle<float> label) const
{
    // The field extends 2 px past each side of the label and 1.5 px above and below it.
    const auto field = label.expanded (2.0f, 1.5f);
    g.setColour (Palette::labelField);
    g.fillRoundedRectangle (field, 3.0f);

    // A hairline shadow along the top edge makes the field read as slightly recessed.
    fillVertical (g, field.withHeight (3.0f), juce::Colours::black.withAlpha (0.09f), juce::Colours::black.withAlpha (0.0f));
    g.fillRoundedRectangle (field.withHeight (3.0f), 1.5f);
    g.setColour (juce::Colours::black.withAlpha (0.10f));
    g.drawRoundedRectangle (field.reduced (0.25f), 3.0f, 0.5f);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    // A white hairline half a pixel below the field, inset 3 px to clear the rounded corners,
    // reads as a lit lower lip.
    g.drawLine (field.getX() + 3.0f, field.getBottom() + 0.5f, field.getRight() - 3.0f, field.getBottom() + 0.5f, 0.75f);
}

void SkinPainter::paintLargeKnob (juce::Graphics& g, const PanelLayout::Knob& knob) const
{
    const auto bounds = knob.knob.toFloat();
    const auto centre = bounds.getCentre();

    // One tick for every note division, the ends of the scale a little longer.
    for (int i = 0; i < noteDivisionCount; ++i)
    {
        // The angle steps by i / 19, so tick 0 sits exactly at `rotaryStart` and tick 19 exactly
        // at `rotaryEnd`, with 1.6 pi / 19 between neighbours. The two end ticks reach 102 instead
        // of 98.5 and are drawn wider.
        const auto angle = rotaryStart + (rotaryEnd - rotaryStart) * (float) i / (float) (noteDivisionCount - 1);
        const bool end = i == 0 || i == noteDivisionCount - 1;
        g.setColour (Palette::tick);
        g.drawLine ({ onArc (centre, 92.0f, angle), onArc (centre, end ? 102.0f : 98.5f, angle) }, end ? 2.0f : 1.5f);
    }

    fillRoundShadow (g, centre.translated (0.0f, 3.0f), 87.0f, 9.0f, 0.38f);

    // Blue outer ring, lit from above.
    const auto ring = circle (centre, 87.0f);
    fillVertical (g, ring, Palette::accent.brighter (0.25f), Palette::accentDark);
    g.fillEllipse (ring);
    g.setColour (Palette::accentDark.darker (0.5f));
    g.drawEllipse (ring.reduced (0.25f), 0.5f);
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.drawEllipse (circle (centre, 86.0f), 0.6f);

    // The black platter, with the fine concentric grooves of a record.
    const auto body = circle (centre, 80.0f);
    juce::ColourGradient platter (juce::Colour (0xff2e3136), centre.translated (-30.0f, -45.0f),
                                  juce::Colour (0xff050506), centre.translated (60.0f, 80.0f), true);
    g.setGradientFill (platter);
    g.fillEllipse (body);
    g.setColour (juce::Colours::black);
    g.drawEllipse (body.expanded (0.4f), 1.0f);

    // The loop draws rings at 28, 29.5 and so on up to 76, 33 rings in all. Those below 30 or
    // above 74 are brighter, so each band of grooves has a lighter edge.
    for (float radius = 28.0f; radius < 77.0f; radius += 1.5f)
    {
        g.setColour (juce::Colours::white.withAlpha (radius > 74.0f || radius < 30.0f ? 0.07f : 0.03f));
        g.drawEllipse (circle (centre, radius), 0.3f);
    }

    // Two faint opposite highlights, the sheen of light across vinyl, fading out to either side.
    constexpr int sheenSteps = 24;
    constexpr float sheenWidth = 0.9f;
    // Two sheens sit pi apart. Each is built from 24 pie slices, 0.075 rad wide and about 0.039
    // rad apart, so neighbours overlap. A cos² weight goes from 1 at the middle slice to 0 at the
    // outer ones.
    for (const auto middle : { -0.75f, -0.75f + juce::MathConstants<float>::pi })
    {
        for (int i = 0; i < sheenSteps; ++i)
        {
            const auto offset = sheenWidth * ((float) i / (float) (sheenSteps - 1) - 0.5f);
            const auto strength = std::pow (std::cos (juce::MathConstants<float>::pi * offset / sheenWidth), 2.0f);
            const auto angle = middle + offset;
            juce::Path sheen;
            // With 0.32 as the inner proportion, each slice leaves a hole of about 24 px around
            // the centre.
            sheen.addPieSegment (body.reduced (5.0f), angle - sheenWidth / (float) sheenSteps,
                                 angle + sheenWidth / (float) sheenSteps, 0.32f);
            juce::ColourGradient light (juce::Colours::white.withAlpha (0.0f), centre,
                                        juce::Colours::white.withAlpha (0.0f), onArc (centre, 76.0f, angle), true);
            // Along each slice, the light peaks at 55% of the way out from the centre toward
            // radius 76 and fades to nothing at both ends.
            light.addColour (0.55, juce::Colours::white.withAlpha (0.022f * strength));
            g.setGradientFill (light);
            g.fillPath (sheen);
        }
    }

    // White centre label with the spindle in the middle.
    const auto label = circle (centre, 17.0f);
    // The shadow is drawn before the label so it falls onto the platter around the label's edge.
    fillRoundShadow (g, centre.translated (0.0f, 1.0f), 17.0f, 2.5f, 0.5f);
    fillVertical (g, label, juce::Colours::white, juce::Colour (0xffd9dcdf));
    g.fillEllipse (label);
    g.setColour (juce::Colour (0xff8c9199));
    g.drawEllipse (label, 0.6f);
    fillVertical (g, circle (centre, 2.4f), juce::Colour (0xff5c6168), juce::Colour (0xff9aa0a7));
    g.fillEllipse (circle (centre, 2.4f));

    drawCaption (g, knob.caption, 12.5f, 0.3f, centre.x, Align::centre, bounds.getBottom() + 25.0f, Palette::caption, 0.2f);
}

void SkinPainter::paintSmallKnob (juce::Graphics& g, const PanelLayout::Knob& knob, juce::Colour top, juce::Colour bottom) const
{
    const auto bounds = knob.knob.toFloat();
    const auto centre = bounds.getCentre();
    const auto radius = bounds.getWidth() * 0.5f;

    // Dots at the two ends of the knob's travel.
    g.setColour (Palette::tick);
    // The end dots sit 5 px outside the knob's edge, one at each limit of the rotary arc.
    for (const auto angle : { rotaryStart, rotaryEnd })
        g.fillEllipse (circle (onArc (centre, radius + 5.0f, angle), 1.1f));

    fillRoundShadow (g, centre.translated (0.0f, 1.8f), radius, 4.0f, 0.42f);

    const auto body = circle (centre, radius);
    fillVertical (g, body, top, bottom);
    g.fillEllipse (body);

    // A bright rim along the top and a slightly dished cap.
    juce::ColourGradient rim (juce::Colours::white.withAlpha (0.35f), centre.x, body.getY(),
                              juce::Colours::white.withAlpha (0.0f), centre.x, centre.y + radius * 0.4f, false);
    g.setGradientFill (rim);
    g.drawEllipse (body.reduced (0.4f), 0.8f);

    const auto cap = circle (centre, radius - 4.0f);
    // The cap's gradient runs opposite to the body's, starting near the bottom colour and ending
    // near the top colour, so the cap reads as dished.
    fillVertical (g, cap, bottom.interpolatedWith (top, 0.15f), top.interpolatedWith (bottom, 0.35f));
    g.fillEllipse (cap);
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.drawEllipse (cap, 0.5f);

    drawCaption (g, knob.caption, 9.5f, 0.28f, centre.x, Align::centre, bounds.getBottom() + 8.0f, Palette::caption, 0.15f);
}

void SkinPainter::paintSwitch (juce::Graphics& g, bool switchOn) const
{
    const auto area = PanelLayout::onButton.toFloat();
    // The frame and the ON caption take the accent colours when the switch is on and grey when it
    // is off.
    const auto frameColour = switchOn ? Palette::accent : Palette::switchOff;
    const auto frameDark = switchOn ? Palette::accentDark : Palette::switchOffDark;

    if (switchOn)
    {
        // The lit frame glows softly onto the panel around it.
        for (int i = 6; i > 0; --i)
        {
            // Rings are painted from the widest (i = 6, 4.8 px out, alpha 0.035) to the narrowest
            // (i = 1, 0.8 px out, alpha 0.21). The stacked layers make the glow grow stronger
            // toward the frame.
            g.setColour (Palette::accent.withAlpha (0.035f * (float) (7 - i)));
            g.fillRoundedRectangle (area.expanded ((float) i * 0.8f), 6.0f + (float) i * 0.8f);
        }
    }

    const juce::DropShadow shadow (juce::Colours::black.withAlpha (0.35f), 3, { 0, 1 });
    juce::Path outline;
    outline.addRoundedRectangle (area, 6.0f);
    // The shadow has a radius of 3 and is offset 1 px down. The frame filled over it covers all
    // but the part spilling outside the outline.
    shadow.drawForPath (g, outline);

    fillVertical (g, area, frameColour.brighter (0.3f), frameDark);
    g.fillRoundedRectangle (area, 6.0f);

    const auto well = area.reduced (3.0f);
    g.setColour (juce::Colour (0xff0d0e10));
    g.fillRoundedRectangle (well, 3.5f);

    // The key is inset 4.5 px against the well's 3 px, which leaves a 1.5 px black edge showing
    // around it.
    const auto key = area.reduced (4.5f);
    fillVertical (g, key, juce::Colour (0xff3b3e44), juce::Colour (0xff0b0c0d));
    g.fillRoundedRectangle (key, 2.5f);
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.drawLine (key.getX() + 2.5f, key.getY() + 0.6f, key.getRight() - 2.5f, key.getY() + 0.6f, 0.6f);

    // The caption starts 7 px below the button, inside the 20 px that `switchArea` adds below it.
    drawCaption (g, "ON", 9.5f, 0.3f, area.getCentreX(), Align::centre, area.getBottom() + 7.0f, frameColour, 0.25f);
}

void SkinPainter::drawCaption (juce::Graphics& g, const juce::String& text, float height, float tracking,
                               float x, Align align, float top, juce::Colour colour, float embolden) const
{
    // Text is laid out at the origin, turned into a path and measured by its ink bounds. The path
    // is then moved so its ink's left edge and top land exactly where requested.
    juce::Font font (typeface);
    font.setHeight (height);
    font.setExtraKerningFactor (tracking);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);

    // Captions are capitals, so the ink's top edge is the cap height and aligns rows exactly.
    const auto ink = path.getBounds();
    // With Align::centre, x 148 and an ink width of 30, the left edge becomes 133. With
    // Align::right, the ink ends at x.
    const auto left = align == Align::left ? x : align == Align::right ? x - ink.getWidth() : x - ink.getWidth() * 0.5f;
    path.applyTransform (juce::AffineTransform::translation (left - ink.getX(), top - ink.getY()));

    g.setColour (colour);
    g.fillPath (path);
    // A positive `embolden` also strokes the outline at that width, thickening each glyph by about
    // half of it on every side. A value of zero or less leaves a plain fill.
    if (embolden > 0.0f)
        g.strokePath (path, juce::PathStrokeType (embolden, juce::PathStrokeType::curved));
}

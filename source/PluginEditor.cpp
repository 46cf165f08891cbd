#include "PluginEditor.h"

#include "NumberText.h"

#include <EmbeddedResources.h>

#include <cmath>
#include <optional>

namespace
{
// How a knob's value reads in its label.
enum class ValueKind
{
    noteDivision,
    percent,
    decibels
};

juce::String valueText (const SpindrelAudioProcessor& processor, ValueKind kind, float value)
{
    switch (kind)
    {
        case ValueKind::noteDivision: return SpindrelAudioProcessorEditor::noteDivisionNameFromValue (value);
        case ValueKind::percent:      return processor.formatParameterValue (value, " %");
        case ValueKind::decibels:     return processor.formatParameterValue (value, " dB");
    }

    return {};
}

// The value a label's typed text stands for: a note division's index, or the leading number.
// None for a text that names no note division or reads as not-a-number.
std::optional<float> readTypedValue (ValueKind kind, const juce::String& text)
{
    if (kind == ValueKind::noteDivision)
    {
        const auto index = SpindrelAudioProcessorEditor::noteDivisionIndexFromText (text);
        return index >= 0 ? std::optional<float> ((float) index) : std::nullopt;
    }

    const auto number = NumberText::readFloat (text);
    return std::isnan (number) ? std::nullopt : std::optional<float> (number);
}

juce::Typeface::Ptr createLabelTypeface()
{
    return juce::Typeface::createSystemTypefaceFor (EmbeddedResources::DMSansRegular_ttf,
                                                    (size_t) EmbeddedResources::DMSansRegular_ttfSize);
}

// Falls back to the default sans-serif face should the platform refuse the embedded font.
juce::Font labelFont (const juce::Typeface::Ptr& typeface, float height)
{
    if (typeface == nullptr)
        return juce::Font (height);

    juce::Font font (typeface);
    font.setHeight (height);
    return font;
}

struct PointerStyle
{
    float radiusFactor;
    float left;
    float width;
    float lengthFactor;
    juce::Colour colour;
};

// A rounded bar that stands upright above the centre at angle 0, its outer end 2 pixels
// beyond the radius, turned clockwise by the knob's angle.
void drawKnobPointer (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                      float rotaryStartAngle, float rotaryEndAngle, const PointerStyle& style)
{
    const auto radius = (float) ((double) juce::jmin (width / 2, height / 2) * (double) style.radiusFactor);
    const auto centreX = (float) x + 0.5f * (float) width;
    const auto centreY = (float) y + 0.5f * (float) height;
    const auto angle = (rotaryEndAngle - rotaryStartAngle) * sliderPos + rotaryStartAngle;

    juce::Path pointer;
    pointer.addRoundedRectangle (style.left, -radius - 2.0f, style.width, style.lengthFactor * radius, 1.0f);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (centreX, centreY));

    g.setColour (style.colour);
    g.fillPath (pointer);
}

void setTransparentRotaryColours (juce::LookAndFeel& lookAndFeel)
{
    lookAndFeel.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    lookAndFeel.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::transparentWhite);
    lookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentWhite);
}
} // namespace

struct SpindrelAudioProcessorEditor::Knob
{
    juce::Slider& slider;
    std::unique_ptr<SliderAttachment>& attachment;
    juce::Label& label;
    const juce::String& parameterId;
    ValueKind kind;
    const PanelLayout::Knob& place;
};

std::array<SpindrelAudioProcessorEditor::Knob, 9> SpindrelAudioProcessorEditor::knobs()
{
    return { {
        { speedSlider,   speedAttachment,   speedLabel,   ParameterIds::speed,   ValueKind::noteDivision, PanelLayout::speed },
        { refreshSlider, refreshAttachment, refreshLabel, ParameterIds::refresh, ValueKind::noteDivision, PanelLayout::refresh },
        { depthSlider,   depthAttachment,   depthLabel,   ParameterIds::depth,   ValueKind::percent,      PanelLayout::depth },
        { shapeSlider,   shapeAttachment,   shapeLabel,   ParameterIds::shape,   ValueKind::percent,      PanelLayout::shape },
        { offsetSlider,  offsetAttachment,  offsetLabel,  ParameterIds::offset,  ValueKind::percent,      PanelLayout::offset },
        { sliceSlider,   sliceAttachment,   sliceLabel,   ParameterIds::slice,   ValueKind::percent,      PanelLayout::slice },
        { inputSlider,   inputAttachment,   inputLabel,   ParameterIds::input,   ValueKind::decibels,     PanelLayout::input },
        { mixSlider,     mixAttachment,     mixLabel,     ParameterIds::mix,     ValueKind::percent,      PanelLayout::mix },
        { outputSlider,  outputAttachment,  outputLabel,  ParameterIds::output,  ValueKind::decibels,     PanelLayout::output },
    } };
}

SpindrelAudioProcessorEditor::SpindrelAudioProcessorEditor (SpindrelAudioProcessor& processorToEdit,
                                                            juce::AudioProcessorValueTreeState& state)
    : AudioProcessorEditor (processorToEdit),
      valueTreeState (state),
      audioProcessor (processorToEdit)
{
    initializeControls();
    setSize (PanelLayout::windowWidth, PanelLayout::windowHeight);
}

SpindrelAudioProcessorEditor::~SpindrelAudioProcessorEditor()
{
    for (const auto& knob : knobs())
    {
        knob.slider.setLookAndFeel (nullptr);
        knob.label.setLookAndFeel (nullptr);
    }
}

void SpindrelAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The lit skin is fetched on every paint so that both skins stay cached and switching on
    // never waits for a decode.
    const auto onSkin = juce::ImageCache::getFromMemory (EmbeddedResources::Spindrel_Skin_On_png,
                                                         EmbeddedResources::Spindrel_Skin_On_pngSize);
    const auto isOn = valueTreeState.getRawParameterValue (ParameterIds::on)->load() > 0.5f;
    const auto skin = isOn ? onSkin
                           : juce::ImageCache::getFromMemory (EmbeddedResources::Spindrel_Skin_Off_png,
                                                              EmbeddedResources::Spindrel_Skin_Off_pngSize);

    g.drawImage (skin, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void SpindrelAudioProcessorEditor::resized()
{
    onButton.setBounds (PanelLayout::onButton);

    for (const auto& knob : knobs())
    {
        knob.slider.setBounds (knob.place.knob);
        knob.label.setBounds (knob.place.label);
    }
}

void SpindrelAudioProcessorEditor::initializeControls()
{
    // Parsed once per loaded module; every later editor reuses them.
    static const juce::Typeface::Ptr largeTypeface = createLabelTypeface();
    const auto largeFont = labelFont (largeTypeface, 25.0f);
    static const juce::Typeface::Ptr smallTypeface = createLabelTypeface();
    const auto smallFont = labelFont (smallTypeface, 13.0f);

    // The skin under the switch area shows the switch, so the button itself paints nothing.
    onButton.setState (juce::Button::buttonNormal);
    onButton.setClickingTogglesState (true);
    onButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    onButton.setComponentID (ParameterIds::on + "Button");
    addAndMakeVisible (onButton);
    onAttachment = std::make_unique<ButtonAttachment> (valueTreeState, ParameterIds::on, onButton);
    onButton.onStateChange = [this] { repaint(); };

    for (const auto& knob : knobs())
    {
        const auto kind = knob.kind;
        const auto isNoteDivision = kind == ValueKind::noteDivision;
        auto& slider = knob.slider;
        auto& label = knob.label;
        auto* rawValue = valueTreeState.getRawParameterValue (knob.parameterId);
        auto* parameter = valueTreeState.getParameter (knob.parameterId);

        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setLookAndFeel (isNoteDivision ? static_cast<juce::LookAndFeel*> (&largeSliderLookAndFeel)
                                              : static_cast<juce::LookAndFeel*> (&smallSliderLookAndFeel));
        slider.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        slider.setComponentID (knob.parameterId + "Slider");
        addAndMakeVisible (slider);
        // Made before the callbacks, so the attachment's first setting of the knob runs none of them.
        knob.attachment = std::make_unique<SliderAttachment> (valueTreeState, knob.parameterId, slider);

        // The label shows the parameter's value, never the knob's. It is read from the parameter itself:
        // when the host changes it on this thread, the attachment moves the knob before the tree's raw
        // copy catches up, and the raw value would show the previous setting.
        auto showCurrentValue = [this, parameter, kind, &label]
        {
            const auto value = parameter->convertFrom0to1 (parameter->getValue());
            const juce::ScopedValueSetter<bool> showing (showingParameterChange, true);
            label.setText (valueText (audioProcessor, kind, value), juce::dontSendNotification);
        };
        slider.onDragStart = showCurrentValue;
        slider.onValueChange = showCurrentValue;

        label.setFont (isNoteDivision ? largeFont : smallFont);
        label.setJustificationType (juce::Justification::centred);
        label.setHasFocusOutline (false);
        label.setEditable (true, false, false);
        label.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        label.setLookAndFeel (&largeLabelLookAndFeel);
        label.setText (valueText (audioProcessor, kind, rawValue->load()), juce::dontSendNotification);
        label.setComponentID (knob.parameterId + "Label");
        addAndMakeVisible (label);

        // The typing field opens on the parameter's value, whatever the label showed, selected in full
        // so that the first key replaces it.
        label.onEditorShow = [this, rawValue, kind, &label]
        {
            if (auto* editor = label.getCurrentTextEditor())
            {
                const auto text = valueText (audioProcessor, kind, rawValue->load());
                editor->setText (text, true);
                editor->setHighlightedRegion ({ 0, text.length() });
            }
        };

        // Every closing by the user writes the parameter once, a cancelled entry included, except for
        // a text that names no note division or reads as not-a-number: those leave the parameter
        // alone and the label shows its current value again.
        label.onEditorHide = [this, rawValue, parameter, kind, &label]
        {
            // Closed because the parameter changed elsewhere: writing the label's old text back
            // would undo that change.
            if (showingParameterChange)
                return;

            const auto typedValue = readTypedValue (kind, label.getText());

            if (! typedValue)
            {
                label.setText (valueText (audioProcessor, kind, rawValue->load()), juce::dontSendNotification);
                return;
            }

            // The range snaps and clamps; the label keeps the number as it was read.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (*typedValue));
            label.setText (valueText (audioProcessor, kind, *typedValue), juce::dontSendNotification);
        };
    }
}

juce::String SpindrelAudioProcessorEditor::noteDivisionNameFromValue (float value)
{
    // Also rejects not-a-number and values whose integer part would not fit an int.
    if (! (value > -1.0f && value < (float) noteDivisionNames.size()))
        return {};

    return noteDivisionNames[(int) value];
}

int SpindrelAudioProcessorEditor::noteDivisionIndexFromText (juce::String text)
{
    return noteDivisionNames.indexOf (text, false);
}

//==============================================================================
SpindrelAudioProcessorEditor::LargeSliderLookAndFeel::LargeSliderLookAndFeel()
{
    setTransparentRotaryColours (*this);
}

void SpindrelAudioProcessorEditor::LargeSliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                                             float sliderPos, float rotaryStartAngle,
                                                                             float rotaryEndAngle, juce::Slider&)
{
    drawKnobPointer (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle,
                     { 0.97f, -2.0f, 4.0f, 0.75f, juce::Colour (0xffededed) });
}

SpindrelAudioProcessorEditor::SmallSliderLookAndFeel::SmallSliderLookAndFeel()
{
    setTransparentRotaryColours (*this);
}

void SpindrelAudioProcessorEditor::SmallSliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                                             float sliderPos, float rotaryStartAngle,
                                                                             float rotaryEndAngle, juce::Slider&)
{
    drawKnobPointer (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle,
                     { 0.85f, -1.0f, 2.0f, 0.9f, juce::Colours::white });

    // The ring sits in the slider's own coordinates; the knob area always starts at its origin.
    g.drawEllipse (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f, 1.0f);
}

SpindrelAudioProcessorEditor::LargeLabelLookAndFeel::LargeLabelLookAndFeel()
{
    setColour (juce::Label::textColourId, juce::Colours::black);
    setColour (juce::Label::outlineColourId, juce::Colours::transparentWhite);
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentWhite);
    setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentWhite);

    // The typing field is transparent over the light skin, but the label hands it LookAndFeel_V4's
    // dark-scheme text colour, white; the field's text, selected or not, is the label's black.
    setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
}

void SpindrelAudioProcessorEditor::LargeLabelLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                                                    juce::TextEditor& editor)
{
    // A label creates its typing field with its own justification rules; keep the text centred.
    if (editor.getJustificationType() != juce::Justification::centred)
        editor.setJustification (juce::Justification::centred);

    LookAndFeel_V4::fillTextEditorBackground (g, width, height, editor);
}

void SpindrelAudioProcessorEditor::LargeLabelLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

#pragma once

#include "PanelLayout.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The plug-in's fixed 800 by 500 window: one of two skin images with knobs, value labels and an
// invisible switch area on top, all bound to the processor's parameter tree.
class SpindrelAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    SpindrelAudioProcessorEditor (SpindrelAudioProcessor& processorToEdit, juce::AudioProcessorValueTreeState& state);
    ~SpindrelAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The name of a note-division choice value, truncated toward zero; empty outside the list.
    static juce::String noteDivisionNameFromValue (float value);

    // The index of an exact (case- and blank-sensitive) note-division name, or -1.
    static int noteDivisionIndexFromText (juce::String text);

    // The skin draws the knob bodies; these add only the pointer of a note-division knob...
    class LargeSliderLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        LargeSliderLookAndFeel();

        void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    };

    // ...the pointer and thin ring of the small knobs...
    class SmallSliderLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        SmallSliderLookAndFeel();

        void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    };

    // ...and black value texts over plain ground, shown or typed, whose typing field stays centred
    // and unframed.
    class LargeLabelLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        LargeLabelLookAndFeel();

        void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
        void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    };

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // A knob with its label, the parameter both show and their place on the panel.
    struct Knob;
    std::array<Knob, 9> knobs();

    void initializeControls();

    // Each attachment is declared after the control it binds, so it is destroyed first.
    juce::Slider inputSlider;
    juce::Slider mixSlider;
    juce::Slider outputSlider;
    std::unique_ptr<SliderAttachment> inputAttachment;
    std::unique_ptr<SliderAttachment> mixAttachment;
    std::unique_ptr<SliderAttachment> outputAttachment;
    juce::Label inputLabel;
    juce::Label mixLabel;
    juce::Label outputLabel;

    juce::ImageButton onButton;
    std::unique_ptr<ButtonAttachment> onAttachment;

    juce::Slider speedSlider;
    juce::Slider refreshSlider;
    juce::Slider depthSlider;
    juce::Slider shapeSlider;
    juce::Slider offsetSlider;
    juce::Slider sliceSlider;
    std::unique_ptr<SliderAttachment> speedAttachment;
    std::unique_ptr<SliderAttachment> refreshAttachment;
    std::unique_ptr<SliderAttachment> depthAttachment;
    std::unique_ptr<SliderAttachment> shapeAttachment;
    std::unique_ptr<SliderAttachment> offsetAttachment;
    std::unique_ptr<SliderAttachment> sliceAttachment;
    juce::Label speedLabel;
    juce::Label refreshLabel;
    juce::Label depthLabel;
    juce::Label shapeLabel;
    juce::Label offsetLabel;
    juce::Label sliceLabel;

    juce::AudioProcessorValueTreeState& valueTreeState;
    SpindrelAudioProcessor& audioProcessor;

    // Set while a knob's callback rewrites its label, which closes a typing field without a commit.
    bool showingParameterChange = false;

    // Declared after every control; the destructor detaches the controls before these go.
    LargeSliderLookAndFeel largeSliderLookAndFeel;
    SmallSliderLookAndFeel smallSliderLookAndFeel;
    LargeLabelLookAndFeel largeLabelLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpindrelAudioProcessorEditor)
};

/*
 * Tests the editor without putting it on the desktop: its fixed 800 by 500 layout and control
 * bounds, the value labels' font and first texts, the note division names for any float, which
 * skin paints for the raw "on" value, and that destroying it releases each control's
 * look-and-feel. Counters for parameter writes and label notifications let the tests tell a host's
 * write from one the editor makes, and check that the editor makes none while opening or while
 * showing a host change.
 */
#include "EditorFixture.h"
#include "SkinComparison.h"

#include <EmbeddedResources.h>

#include <cmath>
#include <limits>

namespace
{
// Counts every parameter write that reaches the host side of the processor.
struct ParameterWriteCounter : juce::AudioProcessorParameter::Listener
{
    // Listens to every parameter, so a write to any of them counts; the destructor removes each
    // registration, so the counter must not outlive the processor.
    explicit ParameterWriteCounter (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~ParameterWriteCounter() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int, float) override { ++writes; }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessor& processor;
    int writes = 0;
};

struct LabelNotificationCounter : juce::Label::Listener
{
    void labelTextChanged (juce::Label*) override { ++notifications; }
    int notifications = 0;
};

// Keeps a control's look-and-feel changes in view after the editor lets go of it: a child of the
// control hears every change of its parent's look-and-feel.
struct LookAndFeelProbe : juce::Component
{
    // Records what the look-and-feel resolves to at the moment of the change, because the control
    // and editor may be gone by the time the test checks.
    void lookAndFeelChanged() override
    {
        ++changes;
        resolvedTo = &getLookAndFeel();
    }

    int changes = 0;
    juce::LookAndFeel* resolvedTo = nullptr;
};
} // namespace

using EditorTest = EditorFixture;

TEST_F (EditorTest, MeasuresEightHundredByFiveHundredWithEveryControlInPlace)
{
    openEditor();

    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 500);
    EXPECT_FALSE (editor->isResizable());
    // One switch button plus a knob and a label for each of the nine parameters: 1 + 9 + 9 = 19.
    ASSERT_EQ (editor->getNumChildComponents(), 19);

    EXPECT_EQ (onButton().getBounds(), juce::Rectangle<int> (377, 151, 47, 23));

    struct Place
    {
        const char* parameterId;
        juce::Rectangle<int> knob;
        juce::Rectangle<int> label;
    };

    // Speed and refresh get the 166-pixel knobs with 145 by 25 labels; the other seven get
    // 38-pixel knobs with 64 by 13 labels.
    const Place places[] = {
        { "speed",   { 65, 149, 166, 166 },  { 76, 88, 145, 25 } },
        { "refresh", { 569, 149, 166, 166 }, { 579, 88, 145, 25 } },
        { "depth",   { 334, 229, 38, 38 },   { 320, 212, 64, 13 } },
        { "shape",   { 429, 229, 38, 38 },   { 415, 212, 64, 13 } },
        { "offset",  { 334, 309, 38, 38 },   { 320, 293, 64, 13 } },
        { "slice",   { 429, 309, 38, 38 },   { 415, 293, 64, 13 } },
        { "input",   { 46, 414, 38, 38 },    { 33, 397, 64, 13 } },
        { "mix",     { 375, 414, 38, 38 },   { 362, 397, 64, 13 } },
        { "output",  { 703, 414, 38, 38 },   { 690, 397, 64, 13 } },
    };

    for (const auto& place : places)
    {
        SCOPED_TRACE (place.parameterId);
        EXPECT_EQ (slider (place.parameterId).getBounds(), place.knob);
        EXPECT_EQ (label (place.parameterId).getBounds(), place.label);
        EXPECT_EQ (slider (place.parameterId).getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (slider (place.parameterId).getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_TRUE (label (place.parameterId).isEditableOnSingleClick());
    }

    // The switch area paints nothing of its own and starts on, as "on" does.
    EXPECT_TRUE (onButton().getToggleState());

    // Every child shows the pointing hand, while the editor's own background keeps the default
    // cursor.
    for (auto* control : editor->getChildren())
        EXPECT_EQ (control->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (editor->getMouseCursor(), juce::MouseCursor());
}

TEST_F (EditorTest, LabelsUseTheEmbeddedTypefaceParsedOncePerModule)
{
    openEditor();
    // Kept from the first editor to compare with a second editor's typeface below.
    const auto firstEditorsTypeface = label ("mix").getFont().getTypefacePtr();

    EXPECT_EQ (label ("speed").getFont().getTypefaceName(), "DM Sans");
    EXPECT_EQ (label ("speed").getFont().getHeight(), 25.0f);
    EXPECT_EQ (label ("mix").getFont().getTypefaceName(), "DM Sans");
    EXPECT_EQ (label ("mix").getFont().getHeight(), 13.0f);

    SpindrelAudioProcessor secondProcessor;
    // A separate processor and editor: sharing the same typeface pointer shows the font was not
    // parsed again for this editor.
    const SpindrelAudioProcessorEditor secondEditor (secondProcessor, secondProcessor.valueTreeState);
    const auto& secondMixLabel = control<juce::Label> (secondEditor, "mixLabel");
    EXPECT_EQ (secondMixLabel.getFont().getTypefacePtr(), firstEditorsTypeface);
    EXPECT_TRUE (secondMixLabel.getFont() == label ("mix").getFont());
}

TEST_F (EditorTest, FirstLabelTextsShowTheValuesTheEditorOpensOn)
{
    struct Case
    {
        const char* parameterId;
        float valueBeforeOpening;
        const char* defaultText;
        const char* textAfterChange;
    };

    // Zero is shown as "0 %" or "0 dB" without decimals and other values with two; depth 0.004
    // rounds to zero and so reads "0 %", while mix 0.01 reads "0.01 %".
    const Case cases[] = {
        { "speed",   19.0f,   "1/16",     "2 BARS" },
        { "refresh", 0.0f,    "1/2",      "1/64 T" },
        { "depth",   0.004f,  "100.00 %", "0 %" },
        { "shape",   12.5f,   "50.00 %",  "12.50 %" },
        { "offset",  100.0f,  "0 %",      "100.00 %" },
        { "slice",   -100.0f, "0 %",      "-100.00 %" },
        { "input",   -24.0f,  "0 dB",     "-24.00 dB" },
        { "mix",     0.01f,   "100.00 %", "0.01 %" },
        { "output",  24.0f,   "0 dB",     "24.00 dB" },
    };

    openEditor();
    for (const auto& c : cases)
        EXPECT_EQ (label (c.parameterId).getText(), juce::String (c.defaultText)) << c.parameterId;
    // Values are written while no editor exists, so the second editor must read them when it is
    // built.
    editor.reset();

    for (const auto& c : cases)
        setParameter (c.parameterId, c.valueBeforeOpening);

    openEditor();
    for (const auto& c : cases)
        EXPECT_EQ (label (c.parameterId).getText(), juce::String (c.textAfterChange)) << c.parameterId;
}

TEST_F (EditorTest, OpeningTheEditorWritesNoParameter)
{
    ParameterWriteCounter counter (processor);
    openEditor();
    // Building the editor must not write any parameter, not even the value it already holds.
    EXPECT_EQ (counter.writes, 0);
}

TEST_F (EditorTest, HostChangesReachTheLabelsWithoutNotifyingAnyone)
{
    openEditor();

    struct Case
    {
        const char* parameterId;
        float value;
        const char* text;
    };

    const Case cases[] = {
        { "speed", 0.0f, "1/64 T" },    { "speed", 18.0f, "1 BAR" },   { "refresh", 19.0f, "2 BARS" },
        { "depth", 0.004f, "0 %" },     { "offset", 33.34f, "33.34 %" }, { "slice", -12.5f, "-12.50 %" },
        { "input", -24.0f, "-24.00 dB" }, { "mix", 0.0f, "0 %" },       { "output", 0.01f, "0.01 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameterId) + " " + juce::String (c.value));
        // Fresh counters for each case, removed again below so no listener points at a destroyed
        // local.
        LabelNotificationCounter labelNotifications;
        int textChanges = 0;
        auto& shown = label (c.parameterId);
        shown.addListener (&labelNotifications);
        shown.onTextChange = [&] { ++textChanges; };

        {
            // Scoped so the counter detaches right after the write and counts only that write and
            // what it triggers.
            ParameterWriteCounter counter (processor);
            setParameter (c.parameterId, c.value);
            // The label's update must not write the value back to the parameter.
            EXPECT_EQ (counter.writes, 1) << "only the host's own write";
        }

        EXPECT_EQ (shown.getText(), juce::String (c.text));
        // The label's text changes without notification: neither its listeners nor onTextChange
        // are called.
        EXPECT_EQ (labelNotifications.notifications, 0);
        EXPECT_EQ (textChanges, 0);
        shown.removeListener (&labelNotifications);
        shown.onTextChange = nullptr;
    }
}

TEST (NoteDivisionName, TruncatesTowardZeroAndIsEmptyOutsideTheList)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();

    // Truncation toward zero maps 7.99 to index 7 and -0.5 to index 0, while -1.0 stays -1; 20.0
    // lies past the last index, 19. NaN, the infinities and plus or minus 3e9, beyond the int
    // range, all give an empty name.
    const std::pair<float, const char*> cases[] = {
        { 0.0f, "1/64 T" }, { 7.0f, "1/16" },  { 7.5f, "1/16" },   { 7.99f, "1/16" },  { 18.0f, "1 BAR" },
        { 19.0f, "2 BARS" }, { 19.99f, "2 BARS" }, { -0.5f, "1/64 T" }, { -1.0f, "" }, { 20.0f, "" },
        { 100.0f, "" },      { nan, "" },       { infinity, "" },   { -infinity, "" },  { 3.0e9f, "" },
        { -3.0e9f, "" },
    };

    for (const auto& [value, name] : cases)
        EXPECT_EQ (SpindrelAudioProcessorEditor::noteDivisionNameFromValue (value), juce::String (name)) << value;
}

TEST_F (EditorTest, PaintsTheSkinThatMatchesOnAtEveryPaint)
{
    const auto onSkin = skinAtWindowSize (EmbeddedResources::Spindrel_Skin_On_png, EmbeddedResources::Spindrel_Skin_On_pngSize);
    const auto offSkin = skinAtWindowSize (EmbeddedResources::Spindrel_Skin_Off_png, EmbeddedResources::Spindrel_Skin_Off_pngSize);
    const juce::Rectangle<int> switchArea (377, 151, 47, 23);
    // The test only shows something if the two skins clearly differ at the switch.
    ASSERT_GT (meanDifference (onSkin, offSkin, switchArea), 10.0) << "the two skins must differ at the switch";

    openEditor();
    // Written through the raw atomic below, so no parameter listener runs and the editor must read
    // the value each time it paints.
    auto* rawOn = processor.valueTreeState.getRawParameterValue (ParameterIds::on);

    // 0.5 counts as on for the engine but shows the dark switch.
    const std::pair<float, bool> cases[] = { { 1.0f, true }, { 0.0f, false }, { 0.5f, false }, { 0.5001f, true } };

    for (const auto& [value, showsOn] : cases)
    {
        SCOPED_TRACE (value);
        rawOn->store (value);
        // Scale 1 so the snapshot's pixels line up with the 800 by 500 skins.
        const auto window = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const auto& expected = showsOn ? onSkin : offSkin;
        const auto& other = showsOn ? offSkin : onSkin;

        EXPECT_LT (meanDifference (window, expected, switchArea), 1.0);
        EXPECT_GT (meanDifference (window, other, switchArea), 10.0);
        // Corner to corner, with no margin: both corners come from the skin itself.
        EXPECT_LT (meanDifference (window, expected, { 0, 0, 4, 4 }), 1.0);
        EXPECT_LT (meanDifference (window, expected, { 796, 496, 4, 4 }), 1.0);
    }
}

TEST_F (EditorTest, DestroyingTheEditorDetachesEveryControlFromItsLookAndFeels)
{
    openEditor();

    std::vector<std::unique_ptr<LookAndFeelProbe>> probes;

    for (const auto& parameterId : knobParameterIds)
        for (juce::Component* control : { static_cast<juce::Component*> (&slider (parameterId)),
                                          static_cast<juce::Component*> (&label (parameterId)) })
        {
            // Before destruction each control uses a look-and-feel other than JUCE's default.
            EXPECT_NE (&control->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
            probes.push_back (std::make_unique<LookAndFeelProbe>());
            // The probe is owned by the vector, not by the editor, so it survives the control it
            // is added to.
            control->addChildComponent (*probes.back());
        }

    editor.reset();

    // Each control let go of the editor's look-and-feel while it still existed, and the probe then
    // resolved to JUCE's default one rather than to an object about to be destroyed.
    for (const auto& probe : probes)
    {
        // Exactly one change per control, made while the editor was being destroyed.
        EXPECT_EQ (probe->changes, 1);
        EXPECT_EQ (probe->resolvedTo, &juce::LookAndFeel::getDefaultLookAndFeel());
        // Deleting the control took the probe out of it.
        EXPECT_EQ (probe->getParentComponent(), nullptr);
    }
}

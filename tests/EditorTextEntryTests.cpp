/*
 * Drives the value labels' text entry end to end in a real desktop window. SetUp opens the editor
 * on the desktop, clicks and key presses are fed through the window's peer, and enter() runs the
 * message loop until the typing field has closed. The tests cover what the field opens with, the
 * contrast of its text read back from the X display, which typed names and numbers reach the
 * parameter and as what value and label text, how each way of closing commits, and what a change
 * from elsewhere or closing the window does to an open entry.
 */
#include "EditorFixture.h"
#include "MessageLoop.h"
#include "XDisplay.h"

#include <algorithm>
#include <cmath>
#include <map>

// Typing into the value labels as a user does: the editor sits in a real window on the desktop,
// so the typing field holds keyboard focus and keys arrive through the window's peer.
namespace
{
// The ways finish() can end an entry: two keys through the peer, or taking keyboard focus away
// from the field.
enum class Finish
{
    returnKey,
    escapeKey,
    focusAway
};

// Names used in SCOPED_TRACE; the final return covers a value outside the three listed.
const char* describe (Finish finish)
{
    switch (finish)
    {
        case Finish::returnKey: return "Return";
        case Finish::escapeKey: return "Escape";
        case Finish::focusAway: return "focus moved away";
    }
    return "";
}

// Counts value changes and gesture starts and ends separately, so a test can require a write made
// without any begin or end gesture.
struct HostWriteCounter : juce::AudioProcessorParameter::Listener
{
    explicit HostWriteCounter (juce::AudioProcessorParameter& watched) : parameter (watched) { parameter.addListener (this); }
    ~HostWriteCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++writes; }
    void parameterGestureChanged (int, bool) override { ++gestures; }

    juce::AudioProcessorParameter& parameter;
    int writes = 0;
    int gestures = 0;
};

// Relative luminance and contrast ratio as WCAG defines them for sRGB colours.
double relativeLuminance (juce::Colour colour)
{
    // Turns an 8-bit sRGB channel into linear light: 255 gives 1.0, and 10 gives 10 / 255 = 0.039,
    // below 0.04045, so 0.039 / 12.92 on the straight part.
    const auto linear = [] (juce::uint8 channel)
    {
        const auto value = channel / 255.0;
        return value <= 0.04045 ? value / 12.92 : std::pow ((value + 0.055) / 1.055, 2.4);
    };

    return 0.2126 * linear (colour.getRed()) + 0.7152 * linear (colour.getGreen()) + 0.0722 * linear (colour.getBlue());
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = relativeLuminance (a);
    const auto lb = relativeLuminance (b);
    // Adding 0.05 to both keeps the ratio between 1 and 21: white on black gives (1.0 + 0.05) / (0
    // + 0.05) = 21.
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

// Text as seen on the screen, the caret left out: the ground is the area's most frequent colour,
// and the ink its pixel that stands out most from that ground. Anti-aliased edges only blend the
// two, so the strongest pixel is where a glyph covers one whole pixel.
struct TextOnScreen
{
    juce::Colour ground, ink;
    double contrast() const { return contrastRatio (ink, ground); }
};

TextOnScreen readText (const juce::Image& shot, juce::Rectangle<int> caret)
{
    // Keyed by ARGB, so identical colours share one count; caret pixels are left out of both
    // passes.
    std::map<juce::uint32, int> counts;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            if (! caret.contains (x, y))
                ++counts[shot.getPixelAt (x, y).getARGB()];

    // On a tie in count, max_element keeps the first maximum, which is the lowest ARGB value since
    // the map is ordered.
    const auto mostFrequent = std::max_element (counts.begin(), counts.end(),
                                                [] (const auto& a, const auto& b) { return a.second < b.second; });
    // The ink starts as the ground, contrast 1, so any pixel differing from the ground in
    // luminance replaces it.
    TextOnScreen text { juce::Colour (mostFrequent->first), juce::Colour (mostFrequent->first) };

    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            if (const auto pixel = shot.getPixelAt (x, y); ! caret.contains (x, y))
                if (contrastRatio (pixel, text.ground) > text.contrast())
                    text.ink = pixel;

    return text;
}

std::ostream& operator<< (std::ostream& stream, const TextOnScreen& text)
{
    return stream << "ink " << text.ink.toDisplayString (false) << " on " << text.ground.toDisplayString (false)
                  << ", contrast " << text.contrast() << ":1";
}
} // namespace

class TextEntryTest : public EditorFixture
{
protected:
    // Puts the editor in a real window and brings it to the front with focus, then runs the
    // message loop so the peer exists and the window is ready before any click.
    void SetUp() override
    {
        openEditor();
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (true);
        runMessageLoop (200);
    }

    // Null whenever no entry is open; the tests use that to see the entry close.
    juce::TextEditor* field (const juce::String& parameterId) { return label (parameterId).getCurrentTextEditor(); }

    // Clicks the label as the mouse does, through the window's peer: press and release at its centre.
    void click (const juce::String& parameterId) { clickAt (label (parameterId)); }

    void clickAt (juce::Component& target)
    {
        auto* peer = editor->getPeer();
        // Peer events use the editor's coordinates, since the editor is the window, so the
        // target's centre is converted into them.
        const auto centre = editor->getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        const auto time = juce::Time::currentTimeMillis();

        // A press with the left button, then a release with no buttons 20 milliseconds later, both
        // at the same point.
        for (const auto& [modifiers, when] : { std::pair (juce::ModifierKeys::leftButtonModifier, time),
                                               std::pair (juce::ModifierKeys::noModifiers, time + 20) })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, juce::ModifierKeys (modifiers),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, when);
    }

    // Types the text key by key; a backspace character presses Backspace.
    void type (const juce::String& text)
    {
        for (auto character : text)
            editor->getPeer()->handleKeyPress (character == '\b' ? juce::KeyPress (juce::KeyPress::backspaceKey)
                                                                  : juce::KeyPress ((int) character, {}, character));
    }

    void finish (const juce::String& parameterId, Finish how)
    {
        switch (how)
        {
            case Finish::returnKey: editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)); break;
            case Finish::escapeKey: editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)); break;
            // Needs the field to be open, because field() returns null otherwise.
            case Finish::focusAway: field (parameterId)->giveAwayKeyboardFocus(); break;
        }
    }

    // Opens the label, checks the field is ready for keys, types and finishes the entry.
    void enter (const juce::String& parameterId, const juce::String& typed, Finish how = Finish::returnKey)
    {
        // A failed ASSERT here returns from enter only; the calling test carries on unless it
        // checks for a fatal failure.
        click (parameterId);
        auto* typingField = field (parameterId);
        ASSERT_NE (typingField, nullptr) << "a click opens the typing field";
        ASSERT_TRUE (typingField->hasKeyboardFocus (false)) << "the typing field takes the keys";
        type (typed);
        finish (parameterId, how);
        // The typing field posts its Return, Escape and focus messages to itself.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return field (parameterId) == nullptr; }, 2000)) << "the entry is closed";
    }
};

TEST_F (TextEntryTest, OpensOnTheParametersValueSelectedInFull)
{
    // Stale text in the label, so the field shows it opens on the parameter's value rather than on
    // what the label held.
    label ("depth").setText ("something else", juce::dontSendNotification);
    click ("depth");

    ASSERT_NE (field ("depth"), nullptr);
    EXPECT_EQ (field ("depth")->getText(), "100.00 %");
    // Characters 0 to 8 are all of "100.00 %".
    EXPECT_EQ (field ("depth")->getHighlightedRegion(), juce::Range<int> (0, 8));
    // The field only becomes centred after it has been painted, so the loop waits for it.
    EXPECT_TRUE (runMessageLoopUntil ([this] { return field ("depth")->getJustificationType() == juce::Justification::centred; }, 2000))
        << "centred once it has been painted";

    // The first key replaces the whole text.
    type ("4");
    EXPECT_EQ (field ("depth")->getText(), "4");
}

// What the typing field shows, read from the screen: the selected text it opens with and the text
// typed over it, each against what lies behind it (the selection, then the skin's label field).
TEST_F (TextEntryTest, TypedAndSelectedTextStandOutFromTheField)
{
    struct Case
    {
        const char* parameterId;
        juce::String typed;
    };

    // A large and a small label, each with letters or digits that have upright strokes.
    const Case cases[] = { { "speed", "2 BARS" }, { "mix", "25.40" } };

    // The box of the field's text, one pixel inside where the selection's edges blend into the
    // field, without the caret.
    const auto textOnScreen = [this] (const juce::String& parameterId)
    {
        runMessageLoopUntil ([&] { return field (parameterId)->getJustificationType() == juce::Justification::centred; }, 2000);
        // Further time so the field has drawn its current state before the screen is read.
        runMessageLoop (300);
        auto* typingField = field (parameterId);
        // Shrunk by one pixel so the blended edges of the selection do not count as ground or ink.
        const auto box = typingField->getTextBounds ({ 0, typingField->getTotalNumChars() }).getBounds().reduced (1);
        const auto caret = typingField->getCaretRectangleForCharIndex (typingField->getCaretPosition()).expanded (1);
        // The caret rectangle is moved into the captured image's coordinates, which start at the
        // box's corner.
        return readText (XDisplay::capture (typingField->localAreaToGlobal (box)), caret - box.getPosition());
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameterId) + " typed \"" + c.typed + "\"");
        click (c.parameterId);
        ASSERT_NE (field (c.parameterId), nullptr);

        const auto selected = textOnScreen (c.parameterId);
        // 4.5 to 1 is the WCAG minimum contrast for normal text.
        EXPECT_GE (selected.contrast(), 4.5) << "selected on opening: " << selected;

        type (c.typed);
        // With no selection left, the second reading is typed text on the field itself.
        ASSERT_TRUE (field (c.parameterId)->getHighlightedRegion().isEmpty());
        const auto typed = textOnScreen (c.parameterId);
        EXPECT_GE (typed.contrast(), 4.5) << "typed: " << typed;

        // Recorded with the test results, so the measured contrasts can be read even when the test
        // passes.
        RecordProperty (std::string (c.parameterId) + "_selected", juce::String (selected.contrast(), 2).toStdString());
        RecordProperty (std::string (c.parameterId) + "_typed", juce::String (typed.contrast(), 2).toStdString());
        // Escape closes each case's entry before the next click.
        finish (c.parameterId, Finish::escapeKey);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return field (c.parameterId) == nullptr; }, 2000));
    }
}

TEST_F (TextEntryTest, NoteDivisionLabelsTakeOnlyExactNames)
{
    struct Case
    {
        juce::String typed;
        float index;
        const char* label;
    };

    // "speed" starts at index 7, "1/16".
    const Case cases[] = {
        { "1/16 T", 6.0f, "1/16 T" }, { "2 BARS", 19.0f, "2 BARS" }, { "1 BAR", 18.0f, "1 BAR" },
        { "1/64 T", 0.0f, "1/64 T" }, { "2 bars", 7.0f, "1/16" },     { "1/16t", 7.0f, "1/16" },
        { "1/16 t", 7.0f, "1/16" },   { " 1/16", 7.0f, "1/16" },      { "1/16 ", 7.0f, "1/16" },
        { "7", 7.0f, "1/16" },        { "\b", 7.0f, "1/16" },            { "1/16 TT", 7.0f, "1/16" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("typed \"" + c.typed + "\"");
        setParameter ("speed", 7.0f);
        // Every case that keeps index 7 is one that matches no name, since "1/16" itself is never
        // typed.
        const auto matchesAName = c.index != 7.0f;
        HostWriteCounter counter (*processor.valueTreeState.getParameter ("speed"));

        enter ("speed", c.typed);

        EXPECT_EQ (rawValue ("speed"), c.index);
        EXPECT_EQ (label ("speed").getText(), juce::String (c.label));
        // A matching name writes once; text matching no name writes nothing.
        EXPECT_EQ (counter.writes, matchesAName ? 1 : 0);
        EXPECT_EQ (counter.gestures, 0) << "typed values are written without a gesture";
    }
}

TEST_F (TextEntryTest, NumberLabelsReadTheLeadingNumberAndShowItAsRead)
{
    struct Case
    {
        const char* parameterId;
        juce::String typed;
        const char* label;
        float value;
    };

    // The leading number is read and the rest ignored: "75 %" gives 75, "12,5" stops at the comma
    // and gives 12, "1e2" gives 100, and "abc" or an empty field gives 0. Out-of-range numbers
    // keep the typed value in the label while the parameter clamps, so "150" shows "150.00 %" but
    // stores 100.
    const Case cases[] = {
        { "depth", "75", "75.00 %", 75.0f },        { "depth", "75 %", "75.00 %", 75.0f },
        { "depth", "75%", "75.00 %", 75.0f },       { "depth", "   75", "75.00 %", 75.0f },
        { "depth", "abc", "0 %", 0.0f },            { "depth", "\b", "0 %", 0.0f },
        { "depth", "-0", "0 %", 0.0f },             { "depth", "0.004", "0 %", 0.0f },
        { "depth", "0.006", "0.01 %", 0.01f },      { "offset", "33.337", "33.34 %", 33.34f },
        { "depth", "150", "150.00 %", 100.0f },     { "slice", "-150", "-150.00 %", -100.0f },
        { "output", "-30", "-30.00 dB", -24.0f },   { "input", "12.5 dB", "12.50 dB", 12.5f },
        { "mix", "1e2", "100.00 %", 100.0f },       { "shape", "12,5", "12.00 %", 12.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameterId) + " typed \"" + c.typed + "\"");
        // Starting at 50 so that every expected value, 0 included, is a change.
        setParameter (c.parameterId, 50.0f);

        enter (c.parameterId, c.typed);

        EXPECT_NEAR (rawValue (c.parameterId), c.value, 1.0e-4f);
        EXPECT_EQ (label (c.parameterId).getText(), juce::String (c.label));
    }
}

TEST_F (TextEntryTest, NotANumberNeverReachesTheParameter)
{
    // Each spelling must leave mix at 42 with no write and the label showing the old value.
    for (const juce::String typed : { "nan", "NaN %", "-nan" })
    {
        SCOPED_TRACE (typed);
        setParameter ("mix", 42.0f);
        HostWriteCounter counter (*processor.valueTreeState.getParameter ("mix"));

        enter ("mix", typed);

        EXPECT_EQ (rawValue ("mix"), 42.0f);
        EXPECT_EQ (counter.writes, 0);
        EXPECT_EQ (label ("mix").getText(), "42.00 %");
    }
}

TEST_F (TextEntryTest, EveryWayOfClosingCommitsWhatTheLabelHolds)
{
    struct Case
    {
        const char* parameterId;
        juce::String typed;
        Finish how;
        const char* label;
        float value;
        int writes;
    };

    // "depth" starts at 100, "speed" at index 7.
    const Case cases[] = {
        { "depth", "25", Finish::returnKey, "25.00 %", 25.0f, 1 },
        { "depth", "25", Finish::focusAway, "25.00 %", 25.0f, 1 },
        { "depth", "25", Finish::escapeKey, "100.00 %", 100.0f, 1 },
        { "depth", "", Finish::escapeKey, "100.00 %", 100.0f, 1 },
        { "depth", "", Finish::returnKey, "100.00 %", 100.0f, 1 },
        { "speed", "", Finish::returnKey, "1/16", 7.0f, 1 },
        { "speed", "1/4", Finish::focusAway, "1/4", 13.0f, 1 },
        { "speed", "1/4", Finish::escapeKey, "1/16", 7.0f, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameterId) + " typed \"" + c.typed + "\", then " + describe (c.how));
        // Both reset on every case, since earlier cases leave them changed.
        setParameter ("depth", 100.0f);
        setParameter ("speed", 7.0f);
        HostWriteCounter counter (*processor.valueTreeState.getParameter (c.parameterId));

        enter (c.parameterId, c.typed, c.how);

        EXPECT_EQ (rawValue (c.parameterId), c.value);
        EXPECT_EQ (label (c.parameterId).getText(), juce::String (c.label));
        EXPECT_EQ (counter.writes, c.writes);
    }
}

TEST_F (TextEntryTest, ReopensOnTheClampedValueAfterAnOutOfRangeEntry)
{
    // The label keeps the typed 150 while the parameter clamps to 100.
    enter ("depth", "150");
    EXPECT_EQ (label ("depth").getText(), "150.00 %");
    EXPECT_EQ (rawValue ("depth"), 100.0f);

    click ("depth");
    ASSERT_NE (field ("depth"), nullptr);
    // Reopening reads the parameter, so the field shows 100, not the label's 150.
    EXPECT_EQ (field ("depth")->getText(), "100.00 %");
    EXPECT_EQ (field ("depth")->getHighlightedRegion(), juce::Range<int> (0, 8));
}

TEST_F (TextEntryTest, AChangeFromElsewhereClosesTheFieldAndKeepsThatChange)
{
    click ("depth");
    type ("5");
    HostWriteCounter counter (*processor.valueTreeState.getParameter ("depth"));

    // A write from elsewhere while the field is open closes it, dropping the typed "5".
    setParameter ("depth", 20.0f);

    EXPECT_EQ (field ("depth"), nullptr) << "the typed text is dropped";
    EXPECT_EQ (rawValue ("depth"), 20.0f);
    EXPECT_EQ (label ("depth").getText(), "20.00 %");
    // The entry itself writes nothing when it is closed this way.
    EXPECT_EQ (counter.writes, 1) << "only the change made elsewhere";
}

TEST_F (TextEntryTest, ClosingTheWindowDuringAnEntryWritesNothing)
{
    click ("shape");
    type ("7");
    HostWriteCounter counter (*processor.valueTreeState.getParameter ("shape"));

    // Destroying the editor with the field still open must not commit the typed "7".
    editor.reset();

    EXPECT_EQ (counter.writes, 0);
    // 50 is shape's value on opening, shown as "50.00 %" by the first-text test.
    EXPECT_EQ (rawValue ("shape"), 50.0f);
}

TEST_F (TextEntryTest, PressingAKnobShowsItsParameterEvenWithoutAMove)
{
    label ("offset").setText ("stale", juce::dontSendNotification);
    // A press without dragging leaves offset at 0 but still replaces the stale label text with the
    // parameter's.
    clickAt (slider ("offset"));
    EXPECT_EQ (label ("offset").getText(), "0 %");
    EXPECT_EQ (rawValue ("offset"), 0.0f);
}

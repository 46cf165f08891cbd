/*
 * Opens the hosted plug-in's editor at a fixed screen position and checks it in two ways:
 * screenshots of its 800 by 500 area are compared against the embedded on and off skin images, and
 * the X server's mouse and keyboard drive it. The fixture loads and prepares the built bundle,
 * creates the editor, shows it and runs the message loop so it has painted before each test body
 * starts. Because the capture starts at the window's top-left, PanelLayout rectangles index
 * screenshot pixels directly, while onScreen shifts them for mouse input. Every test that changes
 * something runs the message loop again before it captures or checks.
 */
#include "MessageLoop.h"
#include "PanelLayout.h"
#include "SkinComparison.h"
#include "TestSupport.h"
#include "XDisplay.h"

#include <EmbeddedResources.h>
#include <gtest/gtest.h>

#include <cmath>

// The built VST3 bundle's editor, opened by JUCE's VST3 host in a real window on the X server,
// looked at through screenshots and used through the server's mouse and keyboard.
namespace
{
// The editor's placement, every capture and every mouse position all derive from this one point,
// so changing it moves them together.
const juce::Point<int> windowPosition { 40, 30 };

// Counts pixels with perceived brightness below 0.3 inside area, with its right and bottom edges
// excluded; this tells drawn black text apart from the light label ground.
int countDarkPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int dark = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() < 0.3f)
                ++dark;

    return dark;
}

// A point at a distance from a knob's centre, in a direction measured clockwise from straight up.
juce::Point<int> along (juce::Rectangle<int> knob, double degreesClockwiseFromUp, double distance)
{
    // Angles run clockwise from up on a screen whose y grows downward, so x adds distance times
    // sin and y subtracts distance times cos: 90 degrees at distance 10 from a centre of (100,
    // 100) gives (110, 100), and 180 degrees gives (100, 110).
    const auto radians = degreesClockwiseFromUp * juce::MathConstants<double>::pi / 180.0;
    const auto centre = knob.toDouble().getCentre();
    // Flooring keeps the point in the pixel that contains the exact position.
    return { (int) std::floor (centre.x + distance * std::sin (radians)),
             (int) std::floor (centre.y - distance * std::cos (radians)) };
}

bool savePng (const juce::Image& image, const juce::String& fileName)
{
    // JUCE's FileOutputStream appends to an existing file, so the old screenshot is deleted first;
    // otherwise the new PNG would follow the old one's bytes.
    const auto file = juce::File (SPINDREL_SCREENSHOT_DIR).getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}

// Compares only red, green and blue, each within tolerance; alpha is ignored.
bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Window-coordinate rectangles from PanelLayout; since screenshots start at the window's corner,
// they also serve as pixel areas in them.
const auto& switchArea = PanelLayout::onButton;
const auto& speedKnob = PanelLayout::speed.knob;
const auto& depthKnob = PanelLayout::depth.knob;
const auto& shapeKnob = PanelLayout::shape.knob;
const auto& speedLabel = PanelLayout::speed.label;
const auto& shapeLabel = PanelLayout::shape.label;
const auto& mixLabel = PanelLayout::mix.label;
} // namespace

class EditorWindowTest : public testing::Test
{
protected:
    // The bundle is prepared for two channels at 48 kHz before the editor is created, and a failed
    // ASSERT here stops the test before its body runs. The position is set before the window joins
    // the desktop, so it appears where screenshot() looks.
    void SetUp() override
    {
        hosted = loadBuiltBundle (48000.0, 512);
        ASSERT_NE (hosted, nullptr);
        ASSERT_TRUE (hosted->prepare (2, 48000.0, 512));

        window.reset (hosted->plugin().createEditorIfNeeded());
        ASSERT_NE (window, nullptr);
        window->setTopLeftPosition (windowPosition);
        window->addToDesktop (0);
        window->setVisible (true);
        letItPaint();
    }

    void TearDown() override
    {
        // The editor is destroyed before the plug-in that created it, since an editor must not
        // outlive its processor.
        window.reset();
        hosted.reset();
    }

    // Lets pending repaints, parameter notifications and X events be handled before the next
    // capture or check.
    static void letItPaint() { runMessageLoop (700); }

    // Captures exactly the editor's 800 by 500 area, so screenshot pixel (x, y) is window point
    // (x, y).
    juce::Image screenshot() const { return XDisplay::capture ({ windowPosition.x, windowPosition.y, 800, 500 }); }

    juce::Point<int> onScreen (juce::Point<int> windowPoint) const { return windowPosition + windowPoint; }

    // Throws instead of dereferencing null, which fails the test with the missing name.
    juce::AudioProcessorParameter& parameter (const juce::String& name) const
    {
        auto* found = hosted->findParameter (name);
        if (found == nullptr)
            throw std::logic_error ("no parameter " + name.toStdString());
        return *found;
    }

    // Reference images for the lit and unlit switch, built from embedded PNG data when the fixture
    // is constructed, before SetUp runs.
    const juce::Image onSkin = skinAtWindowSize (EmbeddedResources::Spindrel_Skin_On_png, EmbeddedResources::Spindrel_Skin_On_pngSize);
    const juce::Image offSkin = skinAtWindowSize (EmbeddedResources::Spindrel_Skin_Off_png, EmbeddedResources::Spindrel_Skin_Off_pngSize);

    std::unique_ptr<HostedPlugin> hosted;
    std::unique_ptr<juce::AudioProcessorEditor> window;
};

TEST_F (EditorWindowTest, ShowsTheSkinWithPointersAndLabels)
{
    // This size is what lets the fixed 800 by 500 capture cover the whole editor.
    EXPECT_EQ (window->getWidth(), 800);
    EXPECT_EQ (window->getHeight(), 500);

    const auto shot = screenshot();
    ASSERT_TRUE (savePng (shot, "editor-window.png"));

    // The title area carries no control: it is the lit skin itself.
    EXPECT_LT (meanDifference (shot, onSkin, { 0, 0, 800, 80 }), 2.0);
    // The switch area must show the lit art, since On starts switched on.
    EXPECT_LT (meanDifference (shot, onSkin, switchArea), 2.0);

    // "speed" at index 7 of 0 to 19: the light grey pointer stands 322.1 degrees clockwise from up.
    const auto speedDegrees = 216.0 + 288.0 * 7.0 / 19.0;
    // At each distance, the skin check makes sure the light grey comes from the drawn pointer and
    // not from the background art.
    for (double distance : { 30.0, 50.0, 75.0 })
    {
        const auto point = along (speedKnob, speedDegrees, distance);
        EXPECT_TRUE (isNear (shot.getPixelAt (point.x, point.y), juce::Colour (0xffededed), 12)) << distance;
        EXPECT_FALSE (isNear (onSkin.getPixelAt (point.x, point.y), juce::Colour (0xffededed), 12)) << distance;
    }

    // "depth" at its maximum: the white pointer points down and to the right, inside a white ring.
    for (const auto& point : { along (depthKnob, 144.0, 10.0), along (depthKnob, 270.0, 18.0), along (depthKnob, 0.0, 18.0) })
        EXPECT_GT (shot.getPixelAt (point.x, point.y).getPerceivedBrightness(), 0.6f) << point.toString();

    // Black label texts on plain ground.
    for (const auto& label : { speedLabel, shapeLabel, mixLabel })
    {
        // More than 20 dark pixels where the skin has none means the label text is drawn over the
        // art, not part of it.
        EXPECT_GT (countDarkPixels (shot, label), 20) << label.toString();
        EXPECT_EQ (countDarkPixels (onSkin, label), 0) << label.toString();
    }
}

TEST_F (EditorWindowTest, SwitchArtFollowsOnSetByTheHost)
{
    // A host-side change with no mouse input must be enough to swap the switch art once the
    // message loop has run.
    parameter ("On").setValueNotifyingHost (0.0f);
    letItPaint();
    const auto off = screenshot();
    ASSERT_TRUE (savePng (off, "editor-window-off.png"));
    EXPECT_LT (meanDifference (off, offSkin, switchArea), 2.0);
    // The large difference from the lit skin shows the two skins really differ here, so the
    // previous comparison proves the art changed.
    EXPECT_GT (meanDifference (off, onSkin, switchArea), 10.0);

    // Switching back checks that the art follows in both directions.
    parameter ("On").setValueNotifyingHost (1.0f);
    letItPaint();
    EXPECT_LT (meanDifference (screenshot(), onSkin, switchArea), 2.0);
}

TEST_F (EditorWindowTest, ClickOnTheSwitchAreaTurnsTheEffectOff)
{
    // Window points are shifted to screen coordinates, because the X server places the pointer on
    // the whole screen.
    XDisplay::moveMouse (onScreen (switchArea.getCentre()));
    XDisplay::pressLeftButton();
    XDisplay::releaseLeftButton();
    letItPaint();

    // From its starting on state, one click must leave On at exactly 0 with the unlit art showing.
    EXPECT_EQ (parameter ("On").getValue(), 0.0f);
    EXPECT_LT (meanDifference (screenshot(), offSkin, switchArea), 2.0);
}

TEST_F (EditorWindowTest, DraggingAKnobUpRaisesItsParameterAndItsLabel)
{
    const auto before = screenshot();
    // The drag starts from a known 0.5, so passing 0.6 below means the value rose.
    ASSERT_EQ (parameter ("Shape").getValue(), 0.5f);

    const auto start = onScreen (shapeKnob.getCentre());
    XDisplay::moveMouse (start);
    XDisplay::pressLeftButton();
    // The loop runs after the press and after each move, so every position reaches the knob as its
    // own drag event; ten steps of 5 pixels move the pointer 50 pixels up.
    runMessageLoop (50);
    for (int step = 1; step <= 10; ++step)
    {
        XDisplay::moveMouse (start.translated (0, -5 * step));
        runMessageLoop (20);
    }
    XDisplay::releaseLeftButton();
    letItPaint();

    EXPECT_GT (parameter ("Shape").getValue(), 0.6f);
    const auto after = screenshot();
    // Label and knob are compared with the capture taken before the drag, so both the text and the
    // pointer must have been repainted.
    EXPECT_GT (meanDifference (after, before, shapeLabel), 3.0) << "the label shows the new value";
    EXPECT_GT (meanDifference (after, before, shapeKnob), 1.0) << "the pointer turned";
}

TEST_F (EditorWindowTest, ClickTypeAndReturnSetsTheParameterTheHostSees)
{
    // Clicking the mix label is what lets the typed keys reach it; the loop runs before typing so
    // the click is handled first.
    XDisplay::moveMouse (onScreen (mixLabel.getCentre()));
    XDisplay::pressLeftButton();
    XDisplay::releaseLeftButton();
    letItPaint();

    XDisplay::typeKeys ("25\n");
    letItPaint();

    // Typing 25 and Return must land on the host's parameter as normalised 0.25 and read back as
    // 25.00 %.
    EXPECT_NEAR (parameter ("Mix").getValue(), 0.25f, 1.0e-4f);
    EXPECT_EQ (parameter ("Mix").getCurrentValueAsText(), "25.00 %");
}

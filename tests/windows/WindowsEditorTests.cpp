#include "NativeWindow.h"
#include "WindowsTestEnvironment.h"

#include <set>

// The plug-in's editor in a real top-level window, as a Windows host shows it; the screen's
// pixels are saved as a PNG.
TEST (WindowsEditor, OpensInARealWindowAndShowsTheSkin)
{
    auto hosted = loadWindowsModule();
    ASSERT_NE (hosted, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (hosted->plugin().createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    juce::Component window;
    window.setOpaque (true);
    window.addAndMakeVisible (*editor);
    window.setBounds (editor->getLocalBounds());
    window.addToDesktop (0);
    window.setVisible (true);
    dispatchWindowsMessagesFor (3000);

    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 500);
    ASSERT_NE (window.getPeer(), nullptr);

    const auto image = captureScreenArea (window.getScreenBounds());
    const auto file = fileFromEnvironment ("SPINDREL_SCREENSHOT");
    file.deleteFile();
    {
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        EXPECT_TRUE (png.writeImageToStream (image, stream)) << file.getFullPathName();
    }
    std::printf ("editor window saved to %s\n", file.getFullPathName().toRawUTF8());

    // A painted skin, not an empty or black window: many colours, mostly light ground.
    std::set<juce::uint32> colours;
    int light = 0;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
        {
            const auto colour = image.getPixelAt (x, y);
            colours.insert (colour.getARGB());
            light += colour.getPerceivedBrightness() > 0.6f;
        }
    EXPECT_GT (colours.size(), 200u);
    EXPECT_GT (light, image.getWidth() * image.getHeight() / 4 / 3);

    window.removeChildComponent (editor.get());
}

#pragma once

#include <juce_graphics/juce_graphics.h>

// The X server seen from outside the program, as a user and a screenshot tool see it: what is
// on the screen, and mouse and keys that go wherever the server sends them.
namespace XDisplay
{
// Xvfb runs without a window manager, so the atoms a window manager would have created do not
// exist yet, and JUCE sets window properties with them unchecked: X then fails the request and
// ends the program. Creating them before JUCE connects gives windows what a desktop session
// gives them. Returns false when there is no X display to connect to.
bool prepareBareServer();

// The screen's pixels in the area, as opaque RGB.
juce::Image capture (juce::Rectangle<int> screenArea);

void moveMouse (juce::Point<int> screenPosition);
void pressLeftButton();
void releaseLeftButton();

// Presses and releases the key of each character: digits, '.', '-', and '\n' for Return.
void typeKeys (const juce::String& keys);
} // namespace XDisplay

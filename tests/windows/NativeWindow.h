#pragma once

#include <juce_graphics/juce_graphics.h>

// Runs the Windows message loop for a while, so that windows are created, laid out and painted.
void dispatchWindowsMessagesFor (int milliseconds);

// What the screen shows in this area, read back through GDI as a user would see it.
juce::Image captureScreenArea (juce::Rectangle<int> area);

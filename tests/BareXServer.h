#pragma once

// Xvfb runs without a window manager, so the atoms a window manager would have created do not
// exist yet, and JUCE sets window properties with them unchecked: X then fails the request and
// ends the program. Creating them up front gives the windows what a desktop session gives them.
// Returns false when there is no X display to connect to.
bool prepareBareXServer();

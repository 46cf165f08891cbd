#include "XDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <iostream>

// For tests that open real windows: the X server is made ready before JUCE connects to it,
// then JUCE is started once for the whole run.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    if (! XDisplay::prepareBareServer())
    {
        std::cerr << "These tests open windows and need an X display; run them under xvfb-run.\n";
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE is started once for the whole run; tests that need the message thread run on this one.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// Sets a parameter of the processor's tree to a plain value, through the host's path.
inline void setPlainValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float plainValue)
{
    auto* parameter = state.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// No NaN, no infinity and nothing beyond full scale.
inline bool finiteAndInRange (const juce::AudioBuffer<float>& block)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (! (std::abs (block.getSample (c, i)) <= 1.0f))
                return false;
    return true;
}

// In the programs that host the bundle this build made.
#ifdef SPINDREL_VST3_BUNDLE
#include "HostedPlugin.h"

#include <gtest/gtest.h>

// The built bundle loaded through JUCE's VST3 hosting; nullptr and a failure saying why when it
// does not load.
inline std::unique_ptr<HostedPlugin> loadBuiltBundle (double sampleRate = 44100.0, int blockSize = 512)
{
    juce::String error;
    auto hosted = HostedPlugin::load (juce::File (SPINDREL_VST3_BUNDLE), sampleRate, blockSize, error);
    EXPECT_NE (hosted, nullptr) << error;
    return hosted;
}
#endif

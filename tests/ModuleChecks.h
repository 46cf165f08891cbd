#pragma once

#include "HostedPlugin.h"

#include <gtest/gtest.h>

// What a host must find in any built Spindrel module, whichever system it was built for.

inline void expectSpindrelDescription (HostedPlugin& hosted)
{
    const auto description = hosted.plugin().getPluginDescription();
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.name, "Spindrel");
    EXPECT_EQ (description.manufacturerName, "Quellmark");
    EXPECT_EQ (description.version, "1.4.0");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_FALSE (hosted.plugin().acceptsMidi());
    EXPECT_FALSE (hosted.plugin().producesMidi());
    EXPECT_TRUE (hosted.plugin().hasEditor());
    EXPECT_EQ (hosted.plugin().getTailLengthSeconds(), 0.0);
}

// The ten parameters in host order, then the wrapper's own bypass; their defaults as the host
// sees them (normalised values and their texts), texts of other values, and typed texts read back.
inline void expectSpindrelParameters (HostedPlugin& hosted)
{
    const auto& parameters = hosted.plugin().getParameters();
    const juce::StringArray names { "On", "Speed", "Refresh", "Depth", "Shape", "Offset", "Slice", "Input", "Mix", "Output", "Bypass" };
    ASSERT_EQ (parameters.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (parameters[i]->getName (100), names[i]);

    struct Default { const char* name; float normalised; const char* text; };
    for (const auto& d : { Default { "On", 1.0f, "On" }, Default { "Speed", 7.0f / 19.0f, "1/16" },
                           Default { "Refresh", 16.0f / 19.0f, "1/2" }, Default { "Depth", 1.0f, "100.00" },
                           Default { "Shape", 0.5f, "50.00" }, Default { "Offset", 0.0f, "0 %" },
                           Default { "Slice", 0.5f, "0 %" }, Default { "Input", 0.5f, "0 dB" },
                           Default { "Mix", 1.0f, "100.00 %" }, Default { "Output", 0.5f, "0 dB" } })
    {
        auto* parameter = hosted.findParameter (d.name);
        ASSERT_NE (parameter, nullptr) << d.name;
        EXPECT_NEAR (parameter->getValue(), d.normalised, 1.0e-6f) << d.name;
        EXPECT_EQ (parameter->getCurrentValueAsText(), d.text) << d.name;
    }

    // The number formatting must not follow the C runtime's locale or rounding.
    struct Text { const char* name; float normalised; const char* text; };
    for (const auto& t : { Text { "On", 0.0f, "Off" }, Text { "Speed", 0.0f, "1/64 T" }, Text { "Refresh", 1.0f, "2 BARS" },
                           Text { "Depth", 0.425f, "42.50" }, Text { "Offset", 0.33337f, "33.34 %" },
                           Text { "Slice", 0.25f, "-50.00 %" }, Text { "Input", 1.0f, "24.00 dB" },
                           Text { "Mix", 0.00004f, "0 %" }, Text { "Output", 0.0f, "-24.00 dB" } })
        EXPECT_EQ (hosted.findParameter (t.name)->getText (t.normalised, 100), t.text) << t.name;

    struct Typed { const char* name; const char* text; float normalised; };
    for (const auto& t : { Typed { "Mix", "25 %", 0.25f }, Typed { "Output", "-12.00 dB", 0.25f },
                           Typed { "Slice", "12,5", 0.56f }, Typed { "Input", "-30", 0.0f } })
        EXPECT_NEAR (hosted.findParameter (t.name)->getValueForText (t.text), t.normalised, 1.0e-6f) << t.name;
}

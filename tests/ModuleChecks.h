#pragma once

#include "HostedPlugin.h"
#include "ModuleFactory.h"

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

// The bundle's Contents/Resources/moduleinfo.json, beside the module's folder, lets hosts list the
// module's classes without loading it; for that it must say what the module's own factory says,
// with the keys, in the order and of the types the VST3 SDK's reader expects (it rejects any
// others). Both are held to what the plug-in declares in its juce_add_plugin call, with what
// JUCE's VST3 wrapper adds: a processor and a controller class, no class flags (an effect, not a
// synth), any number of instances, the SDK version it was built with, and Unicode texts as the
// factory's only flag. The class IDs are what projects store; one class has one ID on Linux and
// Windows.
inline void expectModuleInfoAsTheFactoryReports (const juce::File& moduleFile)
{
    const auto declared = juce::JSON::parse (R"({
  "Name": "Spindrel",
  "Version": "1.4.0",
  "Factory Info": {
    "Vendor": "Quellmark",
    "URL": "https://quellmark.example",
    "E-Mail": "support@quellmark.example",
    "Flags": { "Classes Discardable": false, "Component Non Discardable": false, "Unicode": true }
  },
  "Compatibility": [],
  "Classes": [
    {
      "CID": "ABCDEF019182FAEB5175656C53706E64",
      "Category": "Audio Module Class",
      "Name": "Spindrel",
      "Vendor": "Quellmark",
      "Version": "1.4.0",
      "SDKVersion": "VST 3.7.2",
      "Sub Categories": ["Fx"],
      "Class Flags": 0,
      "Cardinality": 2147483647,
      "Snapshots": []
    },
    {
      "CID": "ABCDEF011234ABCD5175656C53706E64",
      "Category": "Component Controller Class",
      "Name": "Spindrel",
      "Vendor": "Quellmark",
      "Version": "1.4.0",
      "SDKVersion": "VST 3.7.2",
      "Sub Categories": ["Fx"],
      "Class Flags": 0,
      "Cardinality": 2147483647,
      "Snapshots": []
    }
  ]
})");
    ASSERT_TRUE (declared.isObject());

    const auto file = moduleFile.getParentDirectory().getSiblingFile ("Resources").getChildFile ("moduleinfo.json");
    juce::var listed;
    const auto parsed = juce::JSON::parse (file.loadFileAsString(), listed);
    ASSERT_TRUE (parsed.wasOk() && listed.isObject()) << file.getFullPathName() << ": " << parsed.getErrorMessage();

    std::string error;
    const auto factory = readModuleFactory (moduleFile.getFullPathName().toStdString(), error);
    ASSERT_TRUE (factory.has_value()) << error;

    using Fields = std::initializer_list<std::pair<const char*, juce::var>>;
    const auto object = [] (Fields fields)
    {
        auto* result = new juce::DynamicObject();
        for (const auto& [key, value] : fields)
            result->setProperty (key, value);
        return juce::var (result);
    };
    const auto texts = [] (const std::vector<std::string>& items)
    {
        juce::Array<juce::var> result;
        for (const auto& item : items)
            result.add (juce::String (item));
        return result;
    };

    juce::Array<juce::var> classes;
    for (const auto& c : factory->classes)
        classes.add (object ({ { "CID", juce::String (c.cid) }, { "Category", juce::String (c.category) },
                               { "Name", juce::String (c.name) }, { "Vendor", juce::String (c.vendor) },
                               { "Version", juce::String (c.version) }, { "SDKVersion", juce::String (c.sdkVersion) },
                               { "Sub Categories", texts (c.subCategories) }, { "Class Flags", (juce::int64) c.classFlags },
                               { "Cardinality", c.cardinality }, { "Snapshots", juce::Array<juce::var>() } }));

    const auto flag = [&] (int bit) { return juce::var ((factory->flags & bit) != 0); };
    const auto reported = object ({ { "Name", "Spindrel" }, { "Version", "1.4.0" },
                                    { "Factory Info", object ({ { "Vendor", juce::String (factory->vendor) },
                                                                { "URL", juce::String (factory->url) },
                                                                { "E-Mail", juce::String (factory->email) },
                                                                { "Flags", object ({ { "Classes Discardable", flag (1 << 0) },
                                                                                     { "Component Non Discardable", flag (1 << 3) },
                                                                                     { "Unicode", flag (1 << 4) } }) } }) },
                                    { "Compatibility", juce::Array<juce::var>() },
                                    { "Classes", classes } });

    // Compared as JSON text, which shows keys, their order and the values' types, line by line.
    const auto expected = juce::JSON::toString (declared).toStdString();
    EXPECT_EQ (juce::JSON::toString (listed).toStdString(), expected) << file.getFullPathName();
    EXPECT_EQ (juce::JSON::toString (reported).toStdString(), expected) << "the factory of " << moduleFile.getFullPathName();
}

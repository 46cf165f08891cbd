/*
 * Builds the moduleinfo.json text by string concatenation: quoted escapes each text, flag turns
 * one factory flag bit into true or false, and quotedList joins the sub-categories into a JSON
 * array. The Compatibility and Snapshots arrays are always written empty.
 */
#include "ModuleInfoJson.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <cstdio>

namespace
{
std::string quoted (const std::string& text)
{
    std::string result = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            (result += '\\') += c;
        else if ((unsigned char) c < 0x20)
        {
            char escape[8];
            std::snprintf (escape, sizeof (escape), "\\u%04x", (unsigned) c);
            result += escape;
        }
        else
            result += c;
    }
    return result + "\"";
}

// Gives true when this bit is set in flags, whatever the other bits hold.
std::string flag (int32_t flags, int32_t bit) { return (flags & bit) != 0 ? "true" : "false"; }

std::string quotedList (const std::vector<std::string>& items)
{
    std::string result = "[";
    // {"Fx", "Delay"} becomes ["Fx", "Delay"], and an empty list becomes [].
    for (size_t i = 0; i < items.size(); ++i)
        result += (i == 0 ? "" : ", ") + quoted (items[i]);
    return result + "]";
}
} // namespace

std::string moduleInfoJson (const std::string& name, const std::string& version, const ModuleFactory& factory)
{
    using Steinberg::PFactoryInfo;

    // Name and Version come from the caller, not from the factory.
    std::string json = "{\n"
                       "  \"Name\": " + quoted (name) + ",\n"
                       "  \"Version\": " + quoted (version) + ",\n"
                       "  \"Factory Info\": {\n"
                       "    \"Vendor\": " + quoted (factory.vendor) + ",\n"
                       "    \"URL\": " + quoted (factory.url) + ",\n"
                       "    \"E-Mail\": " + quoted (factory.email) + ",\n"
                       "    \"Flags\": {\n"
                       "      \"Classes Discardable\": " + flag (factory.flags, PFactoryInfo::kClassesDiscardable) + ",\n"
                       "      \"Component Non Discardable\": " + flag (factory.flags, PFactoryInfo::kComponentNonDiscardable) + ",\n"
                       "      \"Unicode\": " + flag (factory.flags, PFactoryInfo::kUnicode) + "\n"
                       "    }\n"
                       "  },\n"
                       "  \"Compatibility\": [],\n"
                       "  \"Classes\": [";

    for (size_t i = 0; i < factory.classes.size(); ++i)
    {
        const auto& c = factory.classes[i];
        // The first class starts on a new line and each later one after a comma, so no trailing
        // comma is written.
        json += std::string (i == 0 ? "\n" : ",\n")
              + "    {\n"
                "      \"CID\": " + quoted (c.cid) + ",\n"
                "      \"Category\": " + quoted (c.category) + ",\n"
                "      \"Name\": " + quoted (c.name) + ",\n"
                "      \"Vendor\": " + quoted (c.vendor) + ",\n"
                "      \"Version\": " + quoted (c.version) + ",\n"
                "      \"SDKVersion\": " + quoted (c.sdkVersion) + ",\n"
                "      \"Sub Categories\": " + quotedList (c.subCategories) + ",\n"
                "      \"Class Flags\": " + std::to_string (c.classFlags) + ",\n"
                "      \"Cardinality\": " + std::to_string (c.cardinality) + ",\n"
                "      \"Snapshots\": []\n"
                "    }";
    }
    // With no classes the array closes right after its opening bracket, as "Classes": [].
    return json + (factory.classes.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

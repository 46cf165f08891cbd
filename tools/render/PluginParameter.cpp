/*
 * Turns a parameter identifier from the command line into the matching parameter of a loaded
 * processor, and converts between its text, normalised and plain values. The constructor looks the
 * identifier up in a fixed table, finds the processor's parameter by display name and, for
 * numbers, reads the range once. normalisedValueFor checks text against that kind and range, then
 * lets the plug-in convert it, so the value is what the plug-in itself would read.
 */
#include "PluginParameter.h"

#include "PlainNumber.h"
#include "Parameters.h"
#include "RenderError.h"


namespace
{
struct ParameterEntry
{
    const juce::String& id;
    const juce::String& name;
    PluginParameter::Kind kind;
};

// Built once on first call; the entries hold references to the identifier and name strings, not
// copies.
const std::vector<ParameterEntry>& parameterEntries()
{
    using Kind = PluginParameter::Kind;
    static const std::vector<ParameterEntry> entries {
        { ParameterIds::on, ParameterNames::on, Kind::onOff },
        { ParameterIds::speed, ParameterNames::speed, Kind::noteDivision },
        { ParameterIds::refresh, ParameterNames::refresh, Kind::noteDivision },
        { ParameterIds::depth, ParameterNames::depth, Kind::number },
        { ParameterIds::shape, ParameterNames::shape, Kind::number },
        { ParameterIds::offset, ParameterNames::offset, Kind::number },
        { ParameterIds::slice, ParameterNames::slice, Kind::number },
        { ParameterIds::input, ParameterNames::input, Kind::number },
        { ParameterIds::mix, ParameterNames::mix, Kind::number },
        { ParameterIds::output, ParameterNames::output, Kind::number }
    };
    return entries;
}
} // namespace

PluginParameter::PluginParameter (juce::AudioProcessor& processor, const juce::String& parameterId)
    : id (parameterId)
{
    const auto& entries = parameterEntries();
    const auto entry = std::find_if (entries.begin(), entries.end(),
                                     [&] (const ParameterEntry& e) { return e.id == parameterId; });

    if (entry == entries.end())
        throw RenderError ("unknown parameter '" + parameterId + "' (parameters: " + listOfIds() + ")");

    kind = entry->kind;

    // A VST3 host sees display names, not the plug-in's identifiers.
    for (auto* candidate : processor.getParameters())
        if (candidate->getName (1024) == entry->name)
            parameter = candidate;

    // The scan does not stop at a match, so if two parameters share a display name, the last one
    // wins.
    if (parameter == nullptr)
        throw RenderError ("the plug-in has no parameter named " + entry->name);

    // The plug-in's own texts for the two ends give the range in the parameter's units.
    if (kind == Kind::number)
    {
        // getFloatValue reads only the leading number, so a text such as "-24 dB" gives -24. The
        // two ends are the range checked in normalisedValueFor and the scale plainValue uses.
        minimum = parameter->getText (0.0f, 1024).getFloatValue();
        maximum = parameter->getText (1.0f, 1024).getFloatValue();
    }
}

float PluginParameter::normalisedValueFor (const juce::String& rawText) const
{
    const auto text = rawText.trim();
    const auto setting = id + "=" + text;

    switch (kind)
    {
        case Kind::onOff:
        {
            // Both spellings go through the plug-in's own "1" and "0" texts rather than fixed
            // normalised values.
            if (text.equalsIgnoreCase ("on") || text == "1")
                return parameter->getValueForText ("1");

            if (text.equalsIgnoreCase ("off") || text == "0")
                return parameter->getValueForText ("0");

            throw RenderError (setting + ": " + id + " takes on, off, 1 or 0");
        }

        case Kind::noteDivision:
        {
            // Matching ignores case, and the listed spelling is what the plug-in is given, so any
            // capitalisation of a name gives the same value.
            const int index = noteDivisionNames.indexOf (text, true);

            if (index < 0)
                throw RenderError (setting + ": unknown note division; valid: " + noteDivisionNames.joinIntoString (", "));

            return parameter->getValueForText (noteDivisionNames[index]);
        }

        case Kind::number:
        {
            const auto range = juce::String (minimum) + " to " + juce::String (maximum);

            const auto value = parsePlainNumber (text);

            if (! value)
                throw RenderError (setting + ": not a number; " + id + " takes " + range);

            // With a range of 0 to 100, "150" gives "mix=150 is out of range: mix takes 0 to 100".
            // Inside the range, the trimmed text itself goes to the plug-in.
            if (*value < minimum || *value > maximum)
                throw RenderError (setting + " is out of range: " + id + " takes " + range);

            return parameter->getValueForText (text);
        }
    }

    return 0.0f;
}

float PluginParameter::plainValue() const
{
    return plainValue (parameter->getValue());
}

float PluginParameter::plainValue (float normalisedValue) const
{
    switch (kind)
    {
        case Kind::onOff: return normalisedValue >= 0.5f ? 1.0f : 0.0f;
        // Rounds to the nearest choice: with five names, 0.6 gives round (0.6 * 4) = 2.
        case Kind::noteDivision: return (float) juce::roundToInt (normalisedValue * (float) (noteDivisionNames.size() - 1));
        // A straight line between the ends read at construction: from -12 to 12, 0.25 gives -6.
        case Kind::number: return minimum + normalisedValue * (maximum - minimum);
    }

    return 0.0f;
}

void PluginParameter::setNormalisedValue (float normalisedValue) const
{
    parameter->setValueNotifyingHost (normalisedValue);
}

juce::String PluginParameter::listOfIds()
{
    juce::StringArray ids;

    for (const auto& entry : parameterEntries())
        ids.add (entry.id);

    return ids.joinIntoString (", ");
}

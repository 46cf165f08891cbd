/*
 * Checks the processor's ten parameters as a host meets them: their ids, names, order, defaults
 * and ranges, the texts shown for values, and how typed texts read back. Each test builds its own
 * SpindrelAudioProcessor and reaches the parameters through its valueTreeState, so no state is
 * shared between tests. The two helpers let cases be written in plain units rather than normalised
 * ones.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Returns a reference so that cases can call the parameter's range, conversion and text methods
// directly.
juce::RangedAudioParameter& parameter (SpindrelAudioProcessor& processor, const juce::String& id)
{
    return *processor.valueTreeState.getParameter (id);
}

// What a host gets when it asks for a plain value's text and then has that text read back.
float plainValueFromText (juce::RangedAudioParameter& p, const juce::String& text)
{
    // getValueForText yields a normalised value and convertFrom0to1 maps it back into the
    // parameter's range, so a Mix text of "150" normalises to 1 and comes back as 100.
    return p.convertFrom0to1 (p.getValueForText (text));
}
} // namespace

TEST (Parameters, HostsSeeTenParametersInOrderWithTheirDefaults)
{
    SpindrelAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Ten here, because the bare processor has no bypass parameter of its own; the hosted check
    // counts eleven with the wrapper's bypass.
    ASSERT_EQ (parameters.size(), 10);

    struct Row { const juce::String& id; const char* name; float defaultValue; };
    const Row rows[] = { { ParameterIds::on, "On", 1.0f },        { ParameterIds::speed, "Speed", 7.0f },
                         { ParameterIds::refresh, "Refresh", 16.0f }, { ParameterIds::depth, "Depth", 100.0f },
                         { ParameterIds::shape, "Shape", 50.0f },  { ParameterIds::offset, "Offset", 0.0f },
                         { ParameterIds::slice, "Slice", 0.0f },   { ParameterIds::input, "Input", 0.0f },
                         { ParameterIds::mix, "Mix", 100.0f },     { ParameterIds::output, "Output", 0.0f } };

    for (int index = 0; index < 10; ++index)
    {
        const auto& row = rows[index];
        // ASSERT_NE stops the test at the first parameter that is not ranged, before its members
        // are read.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->isAutomatable());
        // Raw values are plain: Speed 7 and Refresh 16 are choice indices, which the text checks
        // below show as "1/16" and "1/2".
        EXPECT_EQ (processor.valueTreeState.getRawParameterValue (row.id)->load(), row.defaultValue) << row.id;
    }

    // Twenty names give choice indices 0 to 19, so Speed 19 reads "2 BARS" and Refresh 0 reads
    // "1/64 T" in a later test.
    EXPECT_EQ (noteDivisionNames.size(), 20);
    EXPECT_EQ (parameter (processor, ParameterIds::speed).getText (parameter (processor, ParameterIds::speed).getValue(), 100), "1/16");
    EXPECT_EQ (parameter (processor, ParameterIds::refresh).getCurrentValueAsText(), "1/2");

    struct Range { const juce::String& id; float start; float end; };
    for (const auto& r : { Range { ParameterIds::depth, 0, 100 }, Range { ParameterIds::slice, -100, 100 },
                           Range { ParameterIds::input, -24, 24 }, Range { ParameterIds::output, -24, 24 } })
    {
        const auto& range = parameter (processor, r.id).getNormalisableRange();
        EXPECT_EQ (range.start, r.start);
        EXPECT_EQ (range.end, r.end);
        // An interval of 0.01 snaps typed values to hundredths, which is why "33.337" reads back
        // as 33.34 and "55.555" as 55.56.
        EXPECT_EQ (range.interval, 0.01f);
        EXPECT_EQ (range.skew, 1.0f);
    }
}

TEST (Parameters, FormatParameterValueRoundsToHundredthsAndShowsZeroPlainly)
{
    SpindrelAudioProcessor processor;
    // The float nearest 0.005 lies just below it and must round to zero; the next float up must
    // give 0.01, so the rounding follows the exact binary value rather than the decimal text.
    const float nearestToFiveThousandths = 0.005f; // just below 0.005

    struct Case { float value; const char* suffix; const char* text; };
    // Negative zero and any value that rounds to zero print as a bare "0" with the suffix, with no
    // sign and no decimals.
    for (const auto& c : { Case { 0.0f, " %", "0 %" }, Case { -0.0f, " %", "0 %" }, Case { 0.004f, " %", "0 %" },
                           Case { -0.004f, " dB", "0 dB" }, Case { nearestToFiveThousandths, " %", "0 %" },
                           Case { -nearestToFiveThousandths, " %", "0 %" },
                           Case { std::nextafter (nearestToFiveThousandths, 1.0f), " %", "0.01 %" },
                           Case { 0.0051f, " %", "0.01 %" }, Case { -0.0051f, " %", "-0.01 %" },
                           Case { 50.0f, " %", "50.00 %" }, Case { 100.0f, " %", "100.00 %" },
                           Case { -100.0f, " %", "-100.00 %" }, Case { -24.0f, " dB", "-24.00 dB" },
                           Case { 12.345f, " %", "12.35 %" }, Case { -12.5f, " %", "-12.50 %" } })
        EXPECT_EQ (processor.formatParameterValue (c.value, c.suffix), c.text) << c.value;
}

TEST (Parameters, HostTextsCarryUnitsExceptForDepthAndShape)
{
    SpindrelAudioProcessor processor;
    struct Case { const juce::String& id; float plain; int maxLength; const char* text; };
    // A maxLength of 4 cuts Depth's "100.00" to "100.", while Mix keeps "100.00 %" whole; Depth
    // and Shape carry no unit.
    for (const auto& c : { Case { ParameterIds::mix, 100.0f, 4, "100.00 %" }, Case { ParameterIds::depth, 100.0f, 4, "100." },
                           Case { ParameterIds::depth, 42.5f, 100, "42.50" }, Case { ParameterIds::shape, 0.0f, 100, "0.00" },
                           Case { ParameterIds::offset, 0.0f, 100, "0 %" }, Case { ParameterIds::slice, -100.0f, 100, "-100.00 %" },
                           Case { ParameterIds::input, -24.0f, 100, "-24.00 dB" }, Case { ParameterIds::output, 6.5f, 100, "6.50 dB" },
                           Case { ParameterIds::speed, 19.0f, 100, "2 BARS" }, Case { ParameterIds::refresh, 0.0f, 100, "1/64 T" } })
    {
        auto& p = parameter (processor, c.id);
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.plain), c.maxLength), c.text) << c.id;
    }
}

TEST (Parameters, HostTextsReadBackToTheirNumbers)
{
    SpindrelAudioProcessor processor;
    struct Case { const juce::String& id; const char* text; float plain; };
    // Leading spaces and a plus sign are accepted. An empty or unreadable text gives 0, and "12,5"
    // stops at the comma and reads as 12. Values beyond a range clamp to its ends, so "150" gives
    // 100 and "-inf" gives -100. A choice name maps to its index, so "1/16 T" gives 6.
    for (const auto& c : { Case { ParameterIds::input, "-24.00 dB", -24.0f }, Case { ParameterIds::mix, "0 %", 0.0f },
                           Case { ParameterIds::mix, "  +42 %", 42.0f }, Case { ParameterIds::mix, "", 0.0f },
                           Case { ParameterIds::mix, "loud", 0.0f }, Case { ParameterIds::mix, "1e2", 100.0f },
                           Case { ParameterIds::offset, "12,5", 12.0f }, Case { ParameterIds::mix, "150", 100.0f },
                           Case { ParameterIds::input, "-30", -24.0f }, Case { ParameterIds::offset, "33.337", 33.34f },
                           Case { ParameterIds::slice, "-inf", -100.0f }, Case { ParameterIds::depth, "55.555", 55.56f },
                           Case { ParameterIds::speed, "1/16 T", 6.0f },
                           // Exponents too long for JUCE's int read as the infinity or zero they stand for.
                           Case { ParameterIds::mix, "1e3000000000", 100.0f }, Case { ParameterIds::slice, "-2e00000000099999 %", -100.0f },
                           Case { ParameterIds::input, "5e-3000000000 dB", 0.0f }, Case { ParameterIds::offset, "1e38", 100.0f } })
        EXPECT_FLOAT_EQ (plainValueFromText (parameter (processor, c.id), c.text), c.plain) << c.id << " <- " << c.text;
}

// A text that reads as not-a-number would pass JUCE's snapping and clamping and poison the engine.
TEST (Parameters, NotANumberTextsNeverReachAParameter)
{
    SpindrelAudioProcessor processor;
    for (const auto* id : { &ParameterIds::depth, &ParameterIds::shape, &ParameterIds::offset, &ParameterIds::slice,
                            &ParameterIds::input, &ParameterIds::mix, &ParameterIds::output })
        for (const char* text : { "nan", "NaN", " -nan dB" })
        {
            auto& p = parameter (processor, *id);
            // A text that reads as NaN must fall back to the parameter's default normalised value
            // instead of being stored.
            const float normalised = p.getValueForText (text);
            EXPECT_FALSE (std::isnan (normalised)) << *id << " <- " << text;
            EXPECT_EQ (normalised, p.getDefaultValue()) << *id << " <- " << text;
        }
}

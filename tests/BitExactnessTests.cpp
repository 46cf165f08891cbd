#include "golden/GoldenRender.h"

#include <gtest/gtest.h>

namespace
{
// The recorded fingerprints of one scenario, in block order.
std::vector<juce::uint64> recordedFingerprints (const juce::String& scenarioName)
{
    juce::StringArray lines;
    lines.addLines (juce::File (SPINDREL_GOLDEN_FINGERPRINTS).loadFileAsString());

    std::vector<juce::uint64> fingerprints;
    bool inScenario = false;
    for (const auto& line : lines)
    {
        if (line.startsWith ("scenario "))
            inScenario = line.fromFirstOccurrenceOf (" ", false, false) == scenarioName;
        else if (inScenario && line.isNotEmpty() && ! line.startsWith ("#"))
            fingerprints.push_back ((juce::uint64) line.getHexValue64());
    }
    return fingerprints;
}

class BitExactness : public testing::TestWithParam<GoldenScenario>
{
};
} // namespace

// Every output sample must stay as the recorded implementation made it, whatever is reworked
// for speed: transport stops and starts, tempo changes, automation, odd and oversized blocks.
TEST_P (BitExactness, OutputMatchesTheRecordedRenderBitForBit)
{
    const auto& scenario = GetParam();
    const auto expected = recordedFingerprints (scenario.name);
    ASSERT_EQ (expected.size(), (size_t) scenario.numBlocks) << "no recording for " << scenario.name;

    const auto actual = renderFingerprints (scenario);
    for (size_t block = 0; block < actual.size(); ++block)
        ASSERT_EQ (actual[block], expected[block]) << "first differing block: " << block;
}

INSTANTIATE_TEST_SUITE_P (GoldenScenarios, BitExactness, testing::ValuesIn (goldenScenarios()),
                          [] (const auto& testInfo)
                          {
                              return juce::String (testInfo.param.name).replaceCharacter ('-', '_').toStdString();
                          });

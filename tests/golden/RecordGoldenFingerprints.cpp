#include "GoldenRender.h"

// Writes the fingerprints of every golden scenario as the current code renders them. Run it
// only when the sound is meant to change; the bit-exactness test compares against its output.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <fingerprints.txt>\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    juce::String text = "# processBlock output per block: FNV-1a 64 of the samples' bits, channel after channel.\n"
                        "# Written by SpindrelGoldenRecorder from tests/golden/GoldenRender.h.\n";

    for (const auto& scenario : goldenScenarios())
    {
        text << "scenario " << scenario.name << "\n";
        for (const auto fingerprint : renderFingerprints (scenario))
            text << juce::String::toHexString ((juce::int64) fingerprint).paddedLeft ('0', 16) << "\n";
    }

    return juce::File (juce::String (argv[1])).replaceWithText (text) ? 0 : 1;
}

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// One of Spindrel's parameters as a host sees it, addressed by its identifier and read and
// written in its own units. Works on the plug-in loaded from its bundle as well as on the
// processor built in-process, since both are reached through juce::AudioProcessor.
class PluginParameter
{
public:
    enum class Kind { onOff, noteDivision, number };

    // Throws RenderError for an identifier that is not one of the ten.
    PluginParameter (juce::AudioProcessor& processor, const juce::String& id);

    // The normalised value for a text in the parameter's own units: on/off/1/0 for the switch,
    // a note-division name, or a number inside the range. Throws RenderError naming the problem.
    float normalisedValueFor (const juce::String& text) const;

    // The current value in the parameter's own units (a choice's index, the switch 0 or 1).
    float plainValue() const;
    float plainValue (float normalisedValue) const;

    void setNormalisedValue (float normalisedValue) const;

    const juce::String& getId() const { return id; }

    // "on, speed, refresh, ..." in host order.
    static juce::String listOfIds();

private:
    juce::String id;
    Kind kind = Kind::number;
    juce::AudioProcessorParameter* parameter = nullptr;
    float minimum = 0.0f;
    float maximum = 1.0f;
};

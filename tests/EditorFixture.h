#pragma once

#include "PluginEditor.h"

#include <gtest/gtest.h>

namespace juce
{
inline void PrintTo (const String& text, std::ostream* stream) { *stream << '"' << text << '"'; }
} // namespace juce

// A processor with its editor, and the editor's controls found by the order in which the editor
// adds them: the switch area first, then knob and label of each parameter.
class EditorFixture : public testing::Test
{
protected:
    static inline const juce::StringArray knobParameterIds { "speed", "refresh", "depth", "shape", "offset",
                                                             "slice", "input", "mix", "output" };

    void openEditor() { editor = std::make_unique<SpindrelAudioProcessorEditor> (processor, processor.valueTreeState); }

    juce::Button& onButton() const { return child<juce::Button> (0); }
    juce::Slider& slider (const juce::String& parameterId) const { return child<juce::Slider> (1 + 2 * knobIndex (parameterId)); }
    juce::Label& label (const juce::String& parameterId) const { return child<juce::Label> (2 + 2 * knobIndex (parameterId)); }

    // Writes a plain value as a host would.
    void setParameter (const juce::String& parameterId, float value)
    {
        auto* parameter = processor.valueTreeState.getParameter (parameterId);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float rawValue (const juce::String& parameterId) const
    {
        return processor.valueTreeState.getRawParameterValue (parameterId)->load();
    }

    SpindrelAudioProcessor processor;
    std::unique_ptr<SpindrelAudioProcessorEditor> editor;

private:
    static int knobIndex (const juce::String& parameterId)
    {
        const auto index = knobParameterIds.indexOf (parameterId);
        jassert (index >= 0);
        return index;
    }

    template <typename ComponentType>
    ComponentType& child (int index) const
    {
        auto* component = dynamic_cast<ComponentType*> (editor->getChildComponent (index));
        if (component == nullptr)
            throw std::logic_error ("editor child " + std::to_string (index) + " is not of the expected type");
        return *component;
    }
};

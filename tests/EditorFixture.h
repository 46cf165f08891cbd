/*
 * Gives each editor test a fresh processor and, once openEditor has run, an editor built on that
 * processor's value tree state. The control accessors find a child by component ID and cast it,
 * throwing when either the ID or the type is wrong, and they dereference editor, so they work only
 * after openEditor. setParameter writes a plain value through setPlainValue, and rawValue reads
 * back the stored value without notifying anyone.
 */
#pragma once

#include "PluginEditor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace juce
{
// Found by gtest through argument-dependent lookup, so a failing comparison of two juce::String
// values prints the texts in quotes.
inline void PrintTo (const String& text, std::ostream* stream) { *stream << '"' << text << '"'; }
} // namespace juce

// A processor with its editor, and the editor's controls found by their component IDs: the
// parameter's identifier followed by "Button", "Slider" or "Label".
class EditorFixture : public testing::Test
{
protected:
    template <typename ComponentType>
    static ComponentType& control (const juce::Component& editor, const juce::String& componentId)
    {
        // dynamic_cast gives null both when no child has the ID and when the child is another
        // type, so one check covers both cases.
        auto* component = dynamic_cast<ComponentType*> (editor.findChildWithID (componentId));
        if (component == nullptr)
            throw std::logic_error ("the editor has no control of the expected type with ID " + componentId.toStdString());
        return *component;
    }

    // The nine parameters that each have a knob and a value label, so "speed" finds "speedSlider"
    // and "speedLabel".
    static inline const juce::StringArray knobParameterIds { "speed", "refresh", "depth", "shape", "offset",
                                                             "slice", "input", "mix", "output" };

    void openEditor() { editor = std::make_unique<SpindrelAudioProcessorEditor> (processor, processor.valueTreeState); }

    juce::Button& onButton() const { return control<juce::Button> (*editor, "onButton"); }
    juce::Slider& slider (const juce::String& parameterId) const { return control<juce::Slider> (*editor, parameterId + "Slider"); }
    juce::Label& label (const juce::String& parameterId) const { return control<juce::Label> (*editor, parameterId + "Label"); }

    // Writes a plain value as a host would.
    void setParameter (const juce::String& parameterId, float value)
    {
        setPlainValue (processor.valueTreeState, parameterId, value);
    }

    float rawValue (const juce::String& parameterId) const
    {
        return processor.valueTreeState.getRawParameterValue (parameterId)->load();
    }

    // Declared before editor: members are destroyed in reverse order, so the editor goes before
    // the processor and state it was built on.
    SpindrelAudioProcessor processor;
    std::unique_ptr<SpindrelAudioProcessorEditor> editor;
};

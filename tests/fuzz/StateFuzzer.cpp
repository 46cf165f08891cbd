// libFuzzer target for restoring state from arbitrary bytes. A block the processor turns down
// must leave parameters, tree and engine exactly as they were; an accepted one must leave
// every parameter inside its range and save a block that restores without changing anything.

#include "PluginProcessor.h"
#include "ProcessorSnapshot.h"
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
// Values away from every default, so a reset would show.
void setNonDefaultValues (SpindrelAudioProcessor& processor)
{
    const std::pair<const juce::String*, float> values[] = {
        { &ParameterIds::on, 0.0f }, { &ParameterIds::speed, 3.0f }, { &ParameterIds::refresh, 10.0f },
        { &ParameterIds::depth, 40.0f }, { &ParameterIds::shape, 20.0f }, { &ParameterIds::offset, 10.0f },
        { &ParameterIds::slice, -30.0f }, { &ParameterIds::input, 6.0f }, { &ParameterIds::mix, 60.0f },
        { &ParameterIds::output, -3.0f }
    };

    for (const auto& [id, value] : values)
        setPlainValue (processor.valueTreeState, *id, value);
}

void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "state fuzzer: %s\n", what);
        std::abort();
    }
}

bool parametersInRange (SpindrelAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto& range = ranged->getNormalisableRange();
        const float value = processor.valueTreeState.getRawParameterValue (ranged->paramID)->load();

        if (! (value >= range.start && value <= range.end))
            return false;
    }

    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Started once and never shut down: libFuzzer leaves through exit(), where JUCE's shutdown
    // would run after the statics it needs are gone.
    static const auto* juceRunning = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceRunning);

    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    SpindrelAudioProcessor processor;
    setNonDefaultValues (processor);

    const auto treeBefore = processor.valueTreeState.state;
    const auto before = ProcessorSnapshot::of (processor);

    processor.setStateInformation (data, (int) size);

    if (processor.valueTreeState.state == treeBefore)
    {
        check (ProcessorSnapshot::of (processor) == before, "a rejected block changed the processor");
        return 0;
    }

    check (parametersInRange (processor), "a restored parameter lies outside its range");

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto afterRestore = ProcessorSnapshot::of (processor);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    check (ProcessorSnapshot::of (processor) == afterRestore, "restoring a just-saved block changed the processor");
    return 0;
}

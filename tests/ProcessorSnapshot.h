#pragma once

#include "PluginProcessor.h"

#include <vector>

// Everything a state restore may change: the parameters' raw values, the tree as XML and the
// engine's parameter mirrors. Two snapshots compare equal only if nothing of it moved.
struct ProcessorSnapshot
{
    std::vector<float> rawValues;
    juce::String treeXml;
    std::vector<float> engineFields;

    static ProcessorSnapshot of (SpindrelAudioProcessor& processor)
    {
        ProcessorSnapshot snapshot;

        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                snapshot.rawValues.push_back (processor.valueTreeState.getRawParameterValue (ranged->paramID)->load());

        snapshot.treeXml = processor.valueTreeState.state.toXmlString();

        const auto& engine = processor.engine;
        snapshot.engineFields = { engine.isOn ? 1.0f : 0.0f, (float) engine.speedIndex, (float) engine.refreshIndex,
                                  engine.depthPercent, engine.shapePercent, engine.offsetPercent,
                                  engine.slicePercent, engine.inputGainDb, engine.mixPercent, engine.outputGainDb };
        return snapshot;
    }

    bool operator== (const ProcessorSnapshot& other) const
    {
        return rawValues == other.rawValues && treeXml == other.treeXml && engineFields == other.engineFields;
    }

    bool operator!= (const ProcessorSnapshot& other) const { return ! operator== (other); }
};

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The saved state: the parameter tree as single-line UTF-8 XML in JUCE's binary wrapping
// (magic number, 32-bit length, text, zero byte). Nothing but the parameter tree is stored.
namespace StateBlock
{
// Replaces the whole content of `destination` with the tree's current state.
void save (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination);

// Replaces the tree with the one held in the block, in one step. Bytes that are not a state
// block of this tree change nothing.
void restore (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes);
} // namespace StateBlock

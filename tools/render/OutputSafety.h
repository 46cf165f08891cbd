#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Checks, before anything is rendered, that the files the renderer is to write are named for
// what they hold and that writing them destroys nothing it reads or writes in the same run.
namespace OutputSafety
{
struct Output
{
    juce::String option;    // as given on the command line: "-o"
    juce::File file;
    juce::String extension; // ".wav", matched in any case
    juce::String contents;  // "the output is a 32-bit float WAV"
};

struct Input
{
    juce::String description; // "the input"
    juce::File file;
};

// Throws RenderError when an output is a directory, is the same file as an input or another
// output (whichever path or link names it), does not end in its extension, lies where no file
// can be written, has a name too long for its folder, or would replace a file that this user
// may not replace. An existing file of the output's name is otherwise left to be replaced.
void check (const std::vector<Output>& outputs, const std::vector<Input>& inputs);
} // namespace OutputSafety

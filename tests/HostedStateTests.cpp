/*
 * Checks that state saved by one hosted instance restores into another, and that damaged state
 * leaves an instance as it was. The host's state wraps the module's component state as base64
 * inside XML; withPluginBlockEdited unwraps it, lets a lambda alter the plug-in's block in place
 * and wraps it again, so each corruption reaches the plug-in through the normal host path. A final
 * valid edit shows that the same route does change parameters, so unchanged results are not just
 * ignored state.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Normalised values away from every default.
const std::pair<const char*, float> nonDefaultValues[] = {
    { "On", 0.0f }, { "Speed", 3.0f / 19.0f }, { "Refresh", 10.0f / 19.0f }, { "Depth", 0.4f }, { "Shape", 0.2f },
    { "Offset", 0.1f }, { "Slice", 0.35f }, { "Input", 0.625f }, { "Mix", 0.6f }, { "Output", 0.4375f }
};

// Values in getParameters order, the wrapper's bypass included, so comparing two vectors covers
// every parameter.
std::vector<float> valuesOf (HostedPlugin& hosted)
{
    std::vector<float> values;

    for (auto* parameter : hosted.plugin().getParameters())
        values.push_back (parameter->getValue());

    return values;
}

juce::MemoryBlock stateOf (HostedPlugin& hosted)
{
    juce::MemoryBlock state;
    hosted.plugin().getStateInformation (state);
    return state;
}

// The host's state holds the module's component state, which starts with the plug-in's own
// block; `edit` gets that block (magic number onwards) to damage.
juce::MemoryBlock withPluginBlockEdited (const juce::MemoryBlock& hostState, const std::function<void (char*, size_t)>& edit)
{
    // State that is not valid XML, or that has no IComponent child, records a failure and is
    // handed back unedited.
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;

    if (component == nullptr)
    {
        ADD_FAILURE() << "no component state in the host's state";
        return hostState;
    }

    juce::MemoryBlock componentState;
    componentState.fromBase64Encoding (component->getAllSubText());

    // The plug-in block must open the component state; the lambda gets a pointer to it and the
    // byte count from there to the end.
    const auto start = componentState.toString().indexOf ("VC2!");
    EXPECT_EQ (start, 0);
    edit (static_cast<char*> (componentState.getData()) + start, componentState.getSize() - (size_t) start);

    // The edited bytes replace the old text as fresh base64, and the XML is serialised back into
    // the binary form setStateInformation takes.
    component->deleteAllTextElements();
    component->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*xml, edited);
    return edited;
}

// Overwrites in place at the first match and never changes the size, so a longer replacement
// spills over the bytes after the match; the cut-off UTF-8 case relies on this to put an extra
// byte after the opening quote. ASSERT_NE here only returns from this helper.
void replaceFirst (char* data, size_t size, const char* text, const char* replacement)
{
    const auto* end = data + size;
    auto* found = std::search (data, data + size, text, text + std::strlen (text));
    ASSERT_NE (found, end) << text;
    std::memcpy (found, replacement, std::strlen (replacement));
}
} // namespace

TEST (HostedState, StateOfOneInstanceRestoresIntoAnother)
{
    auto source = loadBuiltBundle();
    auto destination = loadBuiltBundle();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (destination, nullptr);

    for (const auto& [name, value] : nonDefaultValues)
    {
        auto* parameter = source->findParameter (name);
        ASSERT_NE (parameter, nullptr) << name;
        parameter->setValueNotifyingHost (value);
    }

    const auto state = stateOf (*source);
    // The instances must differ first, or the equality checks below would pass without any
    // restore.
    ASSERT_NE (valuesOf (*destination), valuesOf (*source));

    destination->plugin().setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (valuesOf (*destination), valuesOf (*source));
    // Restoring must reproduce the saved bytes exactly, not only the values.
    EXPECT_EQ (stateOf (*destination), state);

    for (const auto& [name, value] : nonDefaultValues)
        EXPECT_FLOAT_EQ (destination->findParameter (name)->getValue(), value) << name;
}

TEST (HostedState, CorruptedStateChangesNothing)
{
    auto source = loadBuiltBundle();
    auto destination = loadBuiltBundle();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (destination, nullptr);

    for (const auto& [name, value] : nonDefaultValues)
        source->findParameter (name)->setValueNotifyingHost (value);

    const auto state = stateOf (*source);

    // Each edit damages one part of the plug-in block: its first byte, the four bytes at offsets 4
    // to 7 that the names call the length field, or text inside the XML.
    const struct
    {
        const char* name;
        std::function<void (char*, size_t)> edit;
    } corruptions[] = {
        { "wrong magic number", [] (char* block, size_t) { block[0] = 'X'; } },
        { "length field 0", [] (char* block, size_t) { std::memset (block + 4, 0, 4); } },
        { "length field with its top bit set", [] (char* block, size_t) { block[7] = (char) 0x80; } },
        { "XML cut short", [] (char* block, size_t) { block[4] = 60; block[5] = block[6] = block[7] = 0; } },
        { "root renamed", [] (char* block, size_t size) { replaceFirst (block, size, "<PARAMETERS", "<PARAMETRES"); } },
        { "cut-off UTF-8 sequence", [] (char* block, size_t size) { replaceFirst (block, size, "value=\"", "value=\"\xc3"); } },
    };

    for (const auto& corruption : corruptions)
    {
        SCOPED_TRACE (corruption.name);
        // The destination's values and bytes are taken before each attempt, so every corruption is
        // judged on its own.
        const auto valuesBefore = valuesOf (*destination);
        const auto stateBefore = stateOf (*destination);

        // Each corruption starts from an untouched copy of the source state.
        const auto corrupted = withPluginBlockEdited (state, corruption.edit);
        destination->plugin().setStateInformation (corrupted.getData(), (int) corrupted.getSize());

        EXPECT_EQ (valuesOf (*destination), valuesBefore);
        EXPECT_EQ (stateOf (*destination), stateBefore);
    }

    // The same editing, kept valid, does reach the plug-in.
    const auto edited = withPluginBlockEdited (state, [] (char* block, size_t size) { replaceFirst (block, size, "id=\"mix\" value=\"6", "id=\"mix\" value=\"2"); });
    // Swapping the first digit of mix's stored value turns 0.6 into 0.2, and depth keeping the
    // source's 0.4 shows the rest of that state was loaded too.
    destination->plugin().setStateInformation (edited.getData(), (int) edited.getSize());
    EXPECT_FLOAT_EQ (destination->findParameter ("Mix")->getValue(), 0.2f);
    EXPECT_FLOAT_EQ (destination->findParameter ("Depth")->getValue(), 0.4f);
}

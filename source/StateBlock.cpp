#include "StateBlock.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr juce::uint32 magicNumber = 0x21324356;
constexpr int headerSize = 8;

// JUCE's XML parser recurses once per nesting level and has no limit of its own; a state
// holds eleven elements, so this bound leaves room while keeping the stack use small even
// on a host thread with a small stack.
constexpr int maxElements = 256;

const juce::Identifier paramType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

// Every '<' that is not a closing tag can open one element, so this bounds the nesting depth.
int countPossibleElements (const char* text, int length)
{
    int count = 0;

    for (int i = 0; i < length; ++i)
        if (text[i] == '<' && (i + 1 == length || text[i + 1] != '/'))
            ++count;

    return count;
}

// Guards against inputs on which JUCE's XML parser is unsafe: a cut-off UTF-8 sequence
// makes it step past the end of its text, entity definitions in a DOCTYPE can make it
// recurse without end, and deep nesting exhausts the stack.
bool isSafeToParse (const char* text, int length)
{
    if (! juce::CharPointer_UTF8::isValidString (text, length))
        return false;

    static constexpr char doctype[] = "<!DOCTYPE";
    const auto* end = text + length;

    if (std::search (text, end, doctype, doctype + sizeof (doctype) - 1) != end)
        return false;

    return countPossibleElements (text, length) <= maxElements;
}

// The XML of a state block, or nullptr when the block fails any test.
std::unique_ptr<juce::XmlElement> readXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerSize)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magicNumber)
        return nullptr;

    const auto storedLength = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (storedLength <= 0)
        return nullptr;

    // A length beyond the block reads only the bytes that are there.
    const auto* text = bytes + headerSize;
    const int available = juce::jmin (sizeInBytes - headerSize, (int) storedLength);

    // The parser stops at the first zero byte, so nothing after it is looked at.
    const int length = (int) (std::find (text, text + available, '\0') - text);

    if (length == 0 || ! isSafeToParse (text, length))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (text, length));
}

bool hasUsableValue (const juce::ValueTree& child)
{
    return child.hasProperty (valueProperty) && ! std::isnan ((float) child[valueProperty]);
}

// JUCE's tree would leave a parameter without a child unconnected, and one with a "nan" value
// holding NaN. Before the new tree goes in, a parameter it leaves out gets a child with its
// current value, and a child without a usable value gets the parameter's default.
void completeParameterValues (juce::ValueTree& restored, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto* processorParameter : parameters.processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processorParameter);

        if (parameter == nullptr)
            continue;

        const auto& id = parameter->paramID;
        bool isNamed = false;

        for (auto child : restored)
        {
            if (child[idProperty].toString() != id)
                continue;

            isNamed = true;

            if (! hasUsableValue (child))
                child.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
        }

        if (! isNamed)
        {
            juce::ValueTree child (paramType);
            child.setProperty (idProperty, id, nullptr);
            child.setProperty (valueProperty, parameters.getRawParameterValue (id)->load(), nullptr);
            restored.appendChild (child, nullptr);
        }
    }
}
} // namespace

namespace StateBlock
{
void save (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination)
{
    const auto state = parameters.copyState();

    destination.reset();

    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

void restore (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
{
    const auto xml = readXml (data, sizeInBytes);

    // The root name is matched ignoring case; the tree then takes the stored spelling.
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType().toString()))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);
    completeParameterValues (restored, parameters);
    parameters.replaceState (restored);
}
} // namespace StateBlock

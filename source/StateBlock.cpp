#include "StateBlock.h"

#include "NumberText.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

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

// Strict UTF-8: whole sequences, no overlong forms, no surrogates, nothing above U+10FFFF.
// JUCE's own check lets overlong forms through, which its parser then reads one way and
// writes back another.
bool isValidUtf8 (std::string_view text)
{
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = (unsigned char) text[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        const size_t length = (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;

        if (length == 0 || i + length > text.size())
            return false;

        juce::uint32 codePoint = lead & (0x7fu >> length);

        for (size_t k = 1; k < length; ++k)
        {
            const auto next = (unsigned char) text[i + k];

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        constexpr juce::uint32 smallestOfLength[] = { 0, 0, 0x80, 0x800, 0x10000 };

        if (codePoint < smallestOfLength[length] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += length;
    }

    return true;
}

// Every '<' that is not a closing tag can open one element, so this bounds the nesting depth.
int countPossibleElements (std::string_view text)
{
    int count = 0;

    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '<' && text.substr (i + 1, 1) != "/")
            ++count;

    return count;
}

// The text after its leading XML declaration, or all of it when it has none.
std::string_view afterXmlDeclaration (std::string_view text)
{
    const auto start = text.find_first_not_of (" \t\r\n");

    if (start == std::string_view::npos || text.compare (start, 5, "<?xml") != 0)
        return text;

    const auto end = text.find ("?>", start);
    return end == std::string_view::npos ? text : text.substr (end + 2);
}

// True when every '&' starts a whole reference: "&name;", "&#digits;" or "&#xhexdigits;".
bool referencesAreWellFormed (std::string_view text)
{
    constexpr std::string_view digits { "0123456789" };
    constexpr std::string_view hexDigits { "0123456789abcdefABCDEF" };
    constexpr std::string_view nameCharacters { "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_:.-" };

    for (auto at = text.find ('&'); at != std::string_view::npos; at = text.find ('&', at + 1))
    {
        const auto reference = text.substr (at + 1);
        const bool isNumeric = reference.substr (0, 1) == "#";
        const bool isHex = reference.substr (0, 2) == "#x" || reference.substr (0, 2) == "#X";
        const size_t start = isHex ? 2 : (isNumeric ? 1 : 0);
        const auto end = reference.find_first_not_of (isHex ? hexDigits : (isNumeric ? digits : nameCharacters), start);

        if (end == std::string_view::npos || end == start || reference[end] != ';')
            return false;
    }

    return true;
}

// Guards against inputs on which JUCE's XML parser is unsafe: a cut-off UTF-8 sequence or a
// cut-off hex character reference make it step past the end of its text (it takes anything up
// to the next ';' as an entity name and parses a name starting with '<' as elements, which can
// cut a reference off), entity definitions in a DOCTYPE can make it recurse without end, a
// processing instruction followed by text inside an element makes it loop forever, and deep
// nesting exhausts the stack.
bool isSafeToParse (std::string_view text)
{
    return isValidUtf8 (text)
        && referencesAreWellFormed (text)
        && text.find ("<!DOCTYPE") == std::string_view::npos
        && afterXmlDeclaration (text).find ("<?") == std::string_view::npos
        && countPossibleElements (text) <= maxElements;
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
    const std::string_view xmlText (text, (size_t) (std::find (text, text + available, '\0') - text));

    if (xmlText.empty() || ! isSafeToParse (xmlText))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (xmlText.data(), (int) xmlText.size()));
}

// Well-formed XML names an attribute once per element. JUCE would read the first of two and
// save the last, so such a state would change with its next save.
bool hasRepeatedProperty (const juce::ValueTree& tree)
{
    std::set<juce::String> names;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (! names.insert (tree.getPropertyName (i).toString()).second)
            return true;

    for (const auto& child : tree)
        if (hasRepeatedProperty (child))
            return true;

    return false;
}

bool hasUsableValue (const juce::ValueTree& child)
{
    return child.hasProperty (valueProperty)
        && ! NumberText::hasOversizedExponent (child[valueProperty].toString())
        && ! std::isnan ((float) child[valueProperty]);
}

// JUCE's tree would reset a parameter that has no child to its default and hand NaN to one
// whose value reads as not-a-number. Before the new tree goes in, a parameter it leaves out
// gets a child with its current value, and a child without a usable value (none, not a
// number, or one JUCE cannot read safely) the default.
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

    if (hasRepeatedProperty (restored))
        return;

    completeParameterValues (restored, parameters);
    parameters.replaceState (restored);
}
} // namespace StateBlock

/*
 * Tests how the processor saves and restores its state: a block holding a four-byte magic number,
 * a little-endian length, single-line XML text and a closing zero byte. The helpers build such
 * blocks by hand, with the length right or deliberately wrong, and read back the parameters' raw
 * values and the engine's fields. StateTest starts every test with all ten parameters away from
 * their defaults and counts the parameter notifications that reach the host, so a test can tell a
 * kept value from a reset one and see whether a restore told the host anything. Rejected blocks
 * must leave everything as it was, and accepted ones may change only what they name, brought into
 * range.
 */
#include "PluginProcessor.h"
#include "ProcessorSnapshot.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace
{
// Written first by blockWith through writeInt, which MemoryOutputStream writes little-endian, the
// same order the saved-block test reads the length in.
constexpr juce::uint32 magicNumber = 0x21324356;

// A state block around the given bytes of XML text, with the length field as stored, or as given.
juce::MemoryBlock blockWith (std::string_view xmlText, std::optional<juce::uint32> storedLength = {})
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) magicNumber);
    // Unless overridden, the stored length is the text's size without the closing zero byte. So 40
    // bytes of text give a 49-byte block whose length field holds 40: the 9 bytes of overhead that
    // the saved-block test subtracts.
    out.writeInt ((int) storedLength.value_or ((juce::uint32) xmlText.size()));
    out.write (xmlText.data(), xmlText.size());
    // The closing zero follows the text but is not counted in the length field.
    out.writeByte (0);
    out.flush();
    return block;
}

std::string replaced (std::string text, std::string_view from, std::string_view to)
{
    // Replaces only the first occurrence, and `from` must occur: std::string::replace throws
    // out_of_range when find returns npos.
    return text.replace (text.find (from), from.size(), to);
}

// Takes an explicit size so that embedded zero bytes, as in a length field such as "\x05\0\0\0",
// are kept rather than ending the literal.
juce::MemoryBlock bytes (const char* data, size_t size) { return { data, size }; }

juce::MemoryBlock saveState (SpindrelAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restoreState (SpindrelAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    // Reads the same magic, length and XML layout that getStateInformation writes, giving null
    // when the block cannot be read.
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

float rawValue (SpindrelAudioProcessor& processor, const juce::String& id)
{
    // Reads the plain value from the atomic the tree keeps. The pointer is dereferenced unchecked,
    // so `id` must name an existing parameter.
    return processor.valueTreeState.getRawParameterValue (id)->load();
}

// Counts the parameter changes that reach the host.
struct HostChangeCounter : juce::AudioProcessorListener
{
    // Counts every notification, whatever the index or value. Changes that are not about
    // parameters are ignored on the next line.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int changes = 0;
};

// Values away from every default, so both "kept" and "reset to default" are visible.
const std::map<juce::String, float> nonDefaultValues {
    { "on", 0.0f }, { "speed", 3.0f }, { "refresh", 10.0f }, { "depth", 40.0f }, { "shape", 20.0f },
    { "offset", 10.0f }, { "slice", -30.0f }, { "input", 6.0f }, { "mix", 60.0f }, { "output", -3.0f }
};

// Its keys also list all ten parameters for valuesOf, so comparisons of whole maps cover every
// parameter.
const std::map<juce::String, float> defaultValues {
    { "on", 1.0f }, { "speed", 7.0f }, { "refresh", 16.0f }, { "depth", 100.0f }, { "shape", 50.0f },
    { "offset", 0.0f }, { "slice", 0.0f }, { "input", 0.0f }, { "mix", 100.0f }, { "output", 0.0f }
};

void setValues (SpindrelAudioProcessor& processor, const std::map<juce::String, float>& values)
{
    for (const auto& [id, value] : values)
        setPlainValue (processor.valueTreeState, id, value);
}

std::map<juce::String, float> valuesOf (SpindrelAudioProcessor& processor)
{
    std::map<juce::String, float> values;

    // Only the keys are used: the result always holds all ten ids, read from the processor.
    for (const auto& entry : defaultValues)
        values[entry.first] = rawValue (processor, entry.first);

    return values;
}

void expectEngineFollowsParameters (SpindrelAudioProcessor& processor)
{
    const auto& engine = processor.engine;
    // The switch is on when its raw value is at least 0.5. The choice parameters are compared as
    // int indices, so their raw values are truncated.
    EXPECT_EQ ((bool) engine.isOn, rawValue (processor, "on") >= 0.5f);
    EXPECT_EQ ((int) engine.speedIndex, (int) rawValue (processor, "speed"));
    EXPECT_EQ ((int) engine.refreshIndex, (int) rawValue (processor, "refresh"));
    EXPECT_EQ ((float) engine.depthPercent, rawValue (processor, "depth"));
    EXPECT_EQ ((float) engine.shapePercent, rawValue (processor, "shape"));
    EXPECT_EQ ((float) engine.offsetPercent, rawValue (processor, "offset"));
    EXPECT_EQ ((float) engine.slicePercent, rawValue (processor, "slice"));
    EXPECT_EQ ((float) engine.inputGainDb, rawValue (processor, "input"));
    EXPECT_EQ ((float) engine.mixPercent, rawValue (processor, "mix"));
    EXPECT_EQ ((float) engine.outputGainDb, rawValue (processor, "output"));
}

class StateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Values are set before the listener is added, so these setup changes are never counted.
        setValues (processor, nonDefaultValues);
        processor.addListener (&hostChanges);
    }

    // hostChanges is destroyed before processor, members going in reverse order, so it is removed
    // here to keep the processor from holding a pointer to a destroyed listener.
    void TearDown() override { processor.removeListener (&hostChanges); }

    SpindrelAudioProcessor processor;
    HostChangeCounter hostChanges;
};
} // namespace

TEST_F (StateTest, SavedBlockIsSingleLineXmlWithOneParamPerParameter)
{
    const auto block = saveState (processor);
    const auto* data = static_cast<const char*> (block.getData());

    // Four bytes of magic, four of length and the closing zero make nine bytes, so anything no
    // larger holds no text.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String (data, 4), "VC2!");
    // The stored length covers only the text, without the header or the closing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (data + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (data[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (data + 8, (int) block.getSize() - 9);
    // The declaration and the root are separated by a space rather than a newline, which keeps the
    // whole document on one line.
    EXPECT_TRUE (text.startsWith (R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS>)")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 10);
    EXPECT_EQ (xml->getNumAttributes(), 0);

    for (const auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getNumAttributes(), 2);
        const auto id = child->getStringAttribute ("id");
        // Each child must name one of the ten parameters, and its value must be the non-default
        // one set in SetUp.
        ASSERT_EQ (nonDefaultValues.count (id), 1u) << id;
        EXPECT_EQ ((float) child->getDoubleAttribute ("value"), nonDefaultValues.at (id)) << id;
    }
}

TEST_F (StateTest, RoundTripRestoresEveryValueAndTellsTheHostOfNoChange)
{
    // Values that single precision holds only approximately must come back to the bit.
    setValues (processor, { { "depth", 33.33f }, { "slice", -12.34f }, { "input", 0.01f }, { "output", -23.99f } });
    // Cleared after setValues so that only the restore's notifications are counted.
    hostChanges.changes = 0;

    const auto block = saveState (processor);
    const auto before = ProcessorSnapshot::of (processor);

    restoreState (processor, block);

    // Restoring the block that was just saved changes nothing, notifies nothing, and saves back
    // the very same bytes.
    EXPECT_EQ (ProcessorSnapshot::of (processor), before);
    EXPECT_EQ (hostChanges.changes, 0);
    EXPECT_EQ (saveState (processor), block);

    // A fresh instance starts at the defaults, so this restore has to move every parameter and the
    // engine along with it.
    SpindrelAudioProcessor other;
    restoreState (other, block);

    EXPECT_EQ (valuesOf (other), valuesOf (processor));
    expectEngineFollowsParameters (other);
    EXPECT_EQ (saveState (other), block);
}

// Every one of these must leave parameters, tree and engine exactly as they were.
TEST_F (StateTest, BlocksThatFailAnyTestChangeNothing)
{
    const std::string valid = R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS><PARAM id="mix" value="25"/></PARAMETERS>)";
    // Each case below departs from this valid block in a single way.
    const auto validBlock = blockWith (valid);

    auto withMagic = [&] (char first)
    {
        auto block = validBlock;
        // Only the first byte of the magic number is overwritten; the length and the text stay
        // valid.
        static_cast<char*> (block.getData())[0] = first;
        return block;
    };

    // 100000 unclosed <a> elements: a parser that recursed once per level would need far more
    // stack than a thread has.
    std::string deeplyNested = "<PARAMETERS>";
    for (int i = 0; i < 100000; ++i)
        deeplyNested += "<a>";

    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } cases[] = {
        { "no bytes", {} },
        { "header only, eight bytes", bytes ("VC2!\x05\0\0\0", 8) },
        { "wrong magic number", withMagic ('W') },
        { "length field 0", blockWith (valid, 0u) },
        { "length field with its top bit set", blockWith (valid, 0x80000000u | (juce::uint32) valid.size()) },
        { "length field -1", blockWith (valid, 0xffffffffu) },
        { "text that is not XML", blockWith ("hello") },
        { "XML cut off", blockWith (valid.substr (0, valid.size() - 20)) },
        { "length field shorter than the XML", blockWith (valid, 40u) },
        { "zero byte inside the XML", blockWith (replaced (valid, "</PARAMETERS>", std::string_view ("<\0", 2))) },
        { "root of another name", blockWith (R"(<PARAM id="mix" value="25"/>)") },
        { "root that only starts alike", blockWith (R"(<PARAMETERSX><PARAM id="mix" value="25"/></PARAMETERSX>)") },
        { "attribute given twice", blockWith (R"(<PARAMETERS><PARAM id="mix" value="25" value="30"/></PARAMETERS>)") },
        { "UTF-8 sequence cut off", blockWith (replaced (valid, "25", "25\xc3")) },
        { "overlong UTF-8 form", blockWith (replaced (valid, "PARAM ", "PAR\xc1\xb2 ")) },
        { "self-referencing entity in a DOCTYPE", blockWith (R"(<!DOCTYPE PARAMETERS [<!ENTITY c "1"> <!ENTITY b "&xxxxb;">]><PARAMETERS><PARAM id="mix" value="&b;"/></PARAMETERS>)") },
        { "character reference cut off by the end", blockWith (R"(<PARAMETERS><PARAM id="mix" value="&#x32)") },
        { "entity name holding elements", blockWith (R"(<PARAMETERS>&<PARAM id="mix" value="25"/>;</PARAMETERS>)") },
        { "processing instruction followed by text", blockWith (R"(<PARAMETERS><?x?>y<PARAM id="mix" value="25"/></PARAMETERS>)") },
        { "nesting deeper than a thread's stack", blockWith (deeplyNested) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The snapshot and the counter are renewed for each case, so a failure is traced to the
        // case that caused it.
        const auto before = ProcessorSnapshot::of (processor);
        hostChanges.changes = 0;

        processor.setStateInformation (c.block.getData(), (int) c.block.getSize());

        EXPECT_EQ (ProcessorSnapshot::of (processor), before);
        EXPECT_EQ (hostChanges.changes, 0);
    }

    // A null pointer with a non-zero size, and a negative size, must both be ignored without any
    // notification.
    processor.setStateInformation (nullptr, 100);
    processor.setStateInformation (validBlock.getData(), -1);
    EXPECT_EQ (hostChanges.changes, 0);
}

// Each restore starts from the non-default values; only the listed parameters may change.
TEST_F (StateTest, AcceptedBlocksChangeWhatTheyNameIntoRange)
{
    // Ends with a space, as in the saved form, so the root follows on the same line.
    const std::string header = R"(<?xml version="1.0" encoding="UTF-8"?> )";

    const struct
    {
        const char* name;
        juce::MemoryBlock block;
        std::map<juce::String, float> changed;
    } cases[] = {
        { "one parameter named", blockWith (header + R"(<PARAMETERS><PARAM id="mix" value="25"/></PARAMETERS>)"), { { "mix", 25.0f } } },
        { "no XML declaration", blockWith (R"(<PARAMETERS><PARAM id="slice" value="-75.5"/></PARAMETERS>)"), { { "slice", -75.5f } } },
        { "length field beyond the block", blockWith (header + R"(<PARAMETERS><PARAM id="depth" value="12"/></PARAMETERS>)", 0x7fffffffu), { { "depth", 12.0f } } },
        { "values outside the ranges",
          blockWith (R"(<PARAMETERS><PARAM id="mix" value="150"/><PARAM id="input" value="-99"/><PARAM id="output" value="1e9"/></PARAMETERS>)"),
          { { "mix", 100.0f }, { "input", -24.0f }, { "output", 24.0f } } },
        { "choice between two indices", blockWith (R"(<PARAMETERS><PARAM id="speed" value="7.4"/><PARAM id="refresh" value="19.6"/></PARAMETERS>)"),
          { { "speed", 7.0f }, { "refresh", 19.0f } } },
        { "children without a value", blockWith (R"(<PARAMETERS><PARAM id="depth"/><PARAM id="refresh"/><PARAM id="on"/></PARAMETERS>)"),
          { { "depth", 100.0f }, { "refresh", 16.0f }, { "on", 1.0f } } },
        { "value that is not a number", blockWith (R"(<PARAMETERS><PARAM id="shape" value="nan"/></PARAMETERS>)"), { { "shape", 50.0f } } },
        { "exponent beyond any float", blockWith (R"(<PARAMETERS><PARAM id="offset" value="1e0000000000071322631595"/><PARAM id="input" value="1e+99999"/><PARAM id="mix" value="5e-0001"/></PARAMETERS>)"),
          { { "offset", 0.0f }, { "input", 0.0f }, { "mix", 0.5f } } },
        { "unknown id", blockWith (R"(<PARAMETERS><PARAM id="tempo" value="3"/><PARAM id="MIX" value="3"/></PARAMETERS>)"), {} },
        { "root with no children", blockWith ("<PARAMETERS/>"), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a fresh instance, so no case can affect another.
        SpindrelAudioProcessor restored;
        setValues (restored, nonDefaultValues);

        restoreState (restored, c.block);

        // The expectation starts from the non-default values and overlays only what the case
        // names.
        auto expected = nonDefaultValues;
        for (const auto& [id, value] : c.changed)
            expected[id] = value;

        EXPECT_EQ (valuesOf (restored), expected);
        expectEngineFollowsParameters (restored);

        // Every parameter still has its child with a value, so the next save is complete.
        const auto saved = xmlOf (saveState (restored));
        ASSERT_NE (saved, nullptr);
        for (const auto& [id, value] : expected)
        {
            const auto* child = saved->getChildByAttribute ("id", id);
            ASSERT_NE (child, nullptr) << id;
            EXPECT_TRUE (child->hasAttribute ("value")) << id;
        }
    }
}

TEST_F (StateTest, RootNameMatchesIgnoringCaseAndIsKeptAsStored)
{
    // The root is accepted in any case. The tree then takes the name as stored, and the next save
    // writes that same name.
    for (const juce::String root : { "parameters", "Parameters" })
    {
        SCOPED_TRACE (root);
        SpindrelAudioProcessor restored;

        restoreState (restored, blockWith (("<" + root + R"(><PARAM id="mix" value="25"/></)" + root + ">").toStdString()));

        EXPECT_EQ (rawValue (restored, "mix"), 25.0f);
        EXPECT_EQ (restored.valueTreeState.state.getType().toString(), root);

        const auto saved = xmlOf (saveState (restored));
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getTagName(), root);

        // Restoring an upper-case root afterwards gives the tree its type back as "PARAMETERS".
        restoreState (restored, blockWith (R"(<PARAMETERS><PARAM id="mix" value="75"/></PARAMETERS>)"));
        EXPECT_EQ (rawValue (restored, "mix"), 75.0f);
        EXPECT_EQ (restored.valueTreeState.state.getType().toString(), "PARAMETERS");
    }
}

TEST_F (StateTest, UnknownChildrenAndAttributesAreKeptAndSavedAgain)
{
    // The root's attribute, the extra attribute on a known child, the child with an unknown id and
    // the unknown element must all survive into the next save.
    restoreState (processor, blockWith (R"(<PARAMETERS version="2"><PARAM id="mix" value="25" colour="red"/>)"
                                        R"(<PARAM id="tempo" value="3"/><EXTRA note="kept"/></PARAMETERS>)"));

    EXPECT_EQ (rawValue (processor, "mix"), 25.0f);

    const auto saved = xmlOf (saveState (processor));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("version"), "2");

    const auto* mix = saved->getChildByAttribute ("id", "mix");
    ASSERT_NE (mix, nullptr);
    EXPECT_EQ (mix->getStringAttribute ("colour"), "red");

    const auto* unknown = saved->getChildByAttribute ("id", "tempo");
    ASSERT_NE (unknown, nullptr);
    EXPECT_EQ (unknown->getStringAttribute ("value"), "3");

    const auto* extra = saved->getChildByName ("EXTRA");
    ASSERT_NE (extra, nullptr);
    EXPECT_EQ (extra->getStringAttribute ("note"), "kept");

    // The kept data survives a second round trip into a new instance.
    SpindrelAudioProcessor other;
    restoreState (other, saveState (processor));
    EXPECT_EQ (saveState (other), saveState (processor));
}

TEST_F (StateTest, RestoreReachesTheEngineAndTheHostOnlyForChangedParameters)
{
    // Starting from the non-default values: mix moves from 60 to 25 and on from 0 to 1, while
    // input already holds 6.
    restoreState (processor, blockWith (R"(<PARAMETERS><PARAM id="mix" value="25"/><PARAM id="input" value="6"/><PARAM id="on" value="1"/></PARAMETERS>)"));

    EXPECT_EQ ((float) processor.engine.mixPercent, 25.0f);
    EXPECT_TRUE (processor.engine.isOn);
    expectEngineFollowsParameters (processor);
    EXPECT_EQ (hostChanges.changes, 2); // mix and on; input already held 6
}

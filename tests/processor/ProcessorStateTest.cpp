/*
 * Tests how the processor saves and restores its preview volume. getStateInformation writes a
 * block of a four-byte magic value, a four-byte little-endian length, the XML text and a zero
 * byte. setStateInformation parses the block back, clamping the volume and ignoring blocks it
 * cannot read. Blocks are built by hand so that the length field, the magic value and the XML can
 * each be made wrong in turn.
 */
#include <gtest/gtest.h>

#include "processor/TessunAudioProcessor.h"

namespace talvoren
{
namespace
{

// The length field is passed separately so that tests can write a value that disagrees with the
// text.
juce::MemoryBlock stateBlockWithXml (const juce::String& xmlText, int lengthField)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // The same header that getStateInformation writes; changing its first byte gets the block
    // ignored.
    out.writeInt (0x21324356);
    out.writeInt (lengthField);
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

juce::MemoryBlock stateBlockWithXml (const juce::String& xmlText)
{
    return stateBlockWithXml (xmlText, (int) xmlText.getNumBytesAsUTF8());
}

// Starting from a known volume other than the default shows whether the block was ignored, because
// then the volume stays as it was.
float restoredVolume (const juce::MemoryBlock& block, float before = 0.5f)
{
    TessunAudioProcessor processor;
    processor.setPreviewGain (before);
    processor.setStateInformation (block.getData(), (int) block.getSize());
    return processor.getPreviewGain();
}

TEST (ProcessorState, WritesTheXmlBlockByteForByte)
{
    TessunAudioProcessor processor;
    processor.setPreviewGain (0.5f);

    juce::MemoryBlock block;
    processor.getStateInformation (block);

    const juce::String expectedXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
                                    "<TalvorenSoundsTessun previewVolume=\"0.5\"/>");
    const auto* bytes = static_cast<const char*> (block.getData());

    // Four bytes of magic, four of length and one trailing zero: the text length plus 9.
    ASSERT_EQ (block.getSize(), (size_t) expectedXml.length() + 9);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The length counts the XML text only, without the header or the trailing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) expectedXml.length());
    EXPECT_EQ (juce::String (bytes + 8, (size_t) expectedXml.length()), expectedXml);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
}

TEST (ProcessorState, DefaultVolumeIsWrittenAsOnePointZero)
{
    TessunAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // Skip the 8-byte header and drop the trailing zero to get the XML text alone.
    const juce::String xml (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
    EXPECT_TRUE (xml.endsWith ("<TalvorenSoundsTessun previewVolume=\"1.0\"/>")) << xml;
}

TEST (ProcessorState, RoundTripsIntoASecondInstance)
{
    TessunAudioProcessor first;
    first.setPreviewGain (0.25f);
    juce::MemoryBlock block;
    first.getStateInformation (block);

    EXPECT_FLOAT_EQ (restoredVolume (block, 0.9f), 0.25f);
}

struct VolumeCase
{
    const char* xml;
    float expected;
};

// googletest calls PrintTo to name a parameter in failure messages, so the XML text is shown
// instead of raw bytes.
void PrintTo (const VolumeCase& c, std::ostream* os)   { *os << c.xml; }

class ProcessorStateReading : public ::testing::TestWithParam<VolumeCase> {};

TEST_P (ProcessorStateReading, RestoresTheVolumeAsTheRulesSay)
{
    EXPECT_FLOAT_EQ (restoredVolume (stateBlockWithXml (GetParam().xml), 0.5f), GetParam().expected)
        << GetParam().xml;
}

// A number is clamped to 0 to 1; a missing attribute means 1.0; text that is not a number reads as
// 0. A value that is not finite, another element or text that is not XML leaves the starting 0.5.
INSTANTIATE_TEST_SUITE_P (Cases, ProcessorStateReading, ::testing::Values (
    VolumeCase { "<TalvorenSoundsTessun previewVolume=\"0.25\"/>", 0.25f },
    VolumeCase { "<TalvorenSoundsTessun previewVolume=\"2.5\"/>", 1.0f },       // clamped
    VolumeCase { "<TalvorenSoundsTessun previewVolume=\"-1\"/>", 0.0f },        // clamped
    VolumeCase { "<talvorensoundstessun previewVolume=\"0.75\"/>", 0.75f },     // tag case ignored
    VolumeCase { "<TalvorenSoundsTessun/>", 1.0f },                             // missing attribute
    VolumeCase { "<TalvorenSoundsTessun previewVolume=\"loud\"/>", 0.0f },      // not a number mutes
    VolumeCase { "<TalvorenSoundsTessun previewVolume=\"1e999\"/>", 0.5f },     // not finite: ignored
    VolumeCase { "<OtherPlugin previewVolume=\"0.1\"/>", 0.5f },                // another element
    VolumeCase { "volume 0.1", 0.5f }));                                         // not XML

TEST (ProcessorState, IgnoresBlocksThatAreNotOurs)
{
    const auto good = stateBlockWithXml ("<TalvorenSoundsTessun previewVolume=\"0.1\"/>");

    // A block that is only a header, a shorter one or an empty one leaves the volume unchanged.
    EXPECT_FLOAT_EQ (restoredVolume (juce::MemoryBlock (good.getData(), 8)), 0.5f) << "8 bytes";
    EXPECT_FLOAT_EQ (restoredVolume (juce::MemoryBlock (good.getData(), 3)), 0.5f) << "3 bytes";
    EXPECT_FLOAT_EQ (restoredVolume ({}), 0.5f) << "empty";

    auto otherMagic = good;
    static_cast<char*> (otherMagic.getData())[0] = 'X';
    EXPECT_FLOAT_EQ (restoredVolume (otherMagic), 0.5f) << "magic";

    const juce::String xml ("<TalvorenSoundsTessun previewVolume=\"0.1\"/>");
    // A zero or negative length field gets the block ignored, even though valid XML follows it.
    EXPECT_FLOAT_EQ (restoredVolume (stateBlockWithXml (xml, 0)), 0.5f) << "zero length";
    EXPECT_FLOAT_EQ (restoredVolume (stateBlockWithXml (xml, -5)), 0.5f) << "negative length";
}

TEST (ProcessorState, LengthFieldBeyondTheDataParsesWhatIsThere)
{
    const juce::String xml ("<TalvorenSoundsTessun previewVolume=\"0.3\"/>");
    auto block = stateBlockWithXml (xml, 100000);
    // The length field claims 100000 bytes and the zero is removed, yet the XML that is present
    // still gives 0.3.
    block.setSize (block.getSize() - 1);  // no trailing zero either
    EXPECT_FLOAT_EQ (restoredVolume (block), 0.3f);
}

} // namespace
} // namespace talvoren

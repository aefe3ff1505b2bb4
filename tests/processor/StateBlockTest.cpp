/*
 * Tests hasReadableXmlText, which screens the XML text inside a state block before it reaches
 * JUCE's parser. It also checks that setStateInformation leaves the volume at its starting 0.5 for
 * any block the screen rejects and reads well-formed ones. Blocks use the same layout as the
 * processor's: a magic value, a length, the text and a trailing zero.
 */
#include <gtest/gtest.h>

#include "processor/StateBlock.h"
#include "processor/TessunAudioProcessor.h"

namespace talvoren
{
namespace
{

// The length field is the byte count of the text, so broken UTF-8 is counted exactly as written.
juce::MemoryBlock xmlBlock (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return block;
}

const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

struct BlockCase
{
    const char* name;
    std::string text;
    bool readable;
    float volumeAfter;   // starting from 0.5
};

// Blocks with broken UTF-8 made JUCE's XML parser read past the end of the text (found by
// fuzzing setStateInformation); they are ignored like any other unreadable block.
const BlockCase blockCases[] = {
    { "invalid lead bytes in the header", "<?xml version=\"1.0\" e" + std::string (30, '\xff')
                                             + "ncoding=\"UTF-8\"?> <TalvorenSoundsTessun previewVolume=\"0.25\"/>", false, 0.5f },
    { "text ending inside a sequence", header + "<TalvorenSoundsTessun previewVolume=\"0.25\"/>\xc3", false, 0.5f },
    { "lone continuation byte", header + "<TalvorenSoundsTessun previewVolume=\"0.25\" a=\"\x80\"/>", false, 0.5f },
    { "well-formed multi-byte text", header + "<TalvorenSoundsTessun previewVolume=\"0.25\" a=\"\xc3\xa9\"/>", true, 0.25f },
    { "plain block", header + "<TalvorenSoundsTessun previewVolume=\"0.75\"/>", true, 0.75f },
    // The parser would never return from this one.
    { "instruction and text inside the element", header + "<TalvorenSoundsTessun previewVolume=\"0.1\"><?pi?> x</TalvorenSoundsTessun>", false, 0.5f },
};

TEST (ProcessorStateBlock, BrokenUtf8IsIgnoredAndWellFormedTextIsRead)
{
    for (const auto& c : blockCases)
    {
        // Each case is checked twice: once directly through hasReadableXmlText and once through a
        // full restore.
        const auto block = xmlBlock (c.text);
        EXPECT_EQ (hasReadableXmlText (block.getData(), (int) block.getSize()), c.readable) << c.name;

        TessunAudioProcessor processor;
        processor.setPreviewGain (0.5f);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (processor.getPreviewGain(), c.volumeAfter) << c.name;
    }
}

// Blocks without a whole header or without text are passed on, so that the rest of
// setStateInformation decides what to do with them.
TEST (ProcessorStateBlock, BlocksTheWrapperRefusesAnywayPass)
{
    const char shortBlock[] = "VC2!";
    const auto noText = xmlBlock ("");

    // A null pointer with zero size must be accepted without being read.
    EXPECT_TRUE (hasReadableXmlText (nullptr, 0));
    EXPECT_TRUE (hasReadableXmlText (shortBlock, 4));
    EXPECT_TRUE (hasReadableXmlText (noText.getData(), (int) noText.getSize()));
    // 27 bytes covers the whole text without its terminator. The bytes are invalid, but with no
    // header the check lets the block through.
    EXPECT_TRUE (hasReadableXmlText ("not an xml block at all, \xff\xff", 27));
}

} // namespace
} // namespace talvoren

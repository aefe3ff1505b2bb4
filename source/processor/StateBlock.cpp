#include "StateBlock.h"

#include <juce_core/juce_core.h>

namespace talvoren
{

namespace
{
    // JUCE's XML parser never returns from an element whose content holds a processing instruction
    // followed by text ("<a><?pi?> x</a>"): it skips the instruction, rolls back to it to read the
    // text and starts over. Our own state has no content at all, so any "<?" after the start of the
    // root element marks a block that is not ours.
    bool hasInstructionInsideAnElement (const char* text, int numBytes)
    {
        bool insideRoot = false;

        for (int i = 0; i + 1 < numBytes; ++i)
        {
            if (text[i] != '<')
                continue;

            if (text[i + 1] == '?')
            {
                if (insideRoot)
                    return true;
            }
            else if (text[i + 1] != '!')
            {
                insideRoot = true;
            }
        }

        return false;
    }
}

bool hasReadableXmlText (const void* data, int sizeInBytes)
{
    // The wrapper's layout: magic number, text length (both little-endian 32-bit), then the text.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return true;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return true;

    const auto* text = static_cast<const juce::CharPointer_UTF8::CharType*> (data) + 8;
    const auto numBytes = juce::jmin (sizeInBytes - 8, length);
    return juce::CharPointer_UTF8::isValidString (text, numBytes)
        && ! hasInstructionInsideAnElement (text, numBytes);
}

} // namespace talvoren

#include "StateBlock.h"

#include <juce_core/juce_core.h>

namespace talvoren
{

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
    return juce::CharPointer_UTF8::isValidString (text, juce::jmin (sizeInBytes - 8, length));
}

} // namespace talvoren

#pragma once

namespace talvoren
{

/** False for a block in JUCE's binary XML wrapper whose text is not well-formed UTF-8 or has a
    processing instruction inside an element; true for every other block, including those the
    wrapper's reader refuses by itself. JUCE's XML parser steps past the end of text that ends
    inside a multi-byte sequence or holds an invalid lead byte, and never returns from an element
    whose content holds a processing instruction followed by text, so a block from a host's
    project must pass this test before it is parsed. */
bool hasReadableXmlText (const void* data, int sizeInBytes);

} // namespace talvoren

#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace talvoren
{

/** The pixel size an image file declares before any of its pixels. */
struct DeclaredImageSize
{
    juce::int64 width = 0;
    juce::int64 height = 0;
};

/** Reads the size from the header of the format that JUCE's image loader would pick for these
    bytes (PNG, then JPEG, then GIF, recognised as JUCE recognises them): the PNG's IHDR chunk, the
    JPEG's first frame header, and for a GIF the larger of its screen and its first frame in each
    direction (JUCE allocates the frame). Nothing when no such header can be read whole: then
    JUCE's loader would find no image either. */
std::optional<DeclaredImageSize> declaredImageSize (const void* data, size_t size);

} // namespace talvoren

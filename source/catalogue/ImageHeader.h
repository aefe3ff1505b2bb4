#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace talvoren
{

enum class ImageFormat { png, jpeg };

/** The format of an image file and the pixel size it declares before any of its pixels. */
struct DeclaredImageSize
{
    ImageFormat format = ImageFormat::png;
    juce::int64 width = 0;
    juce::int64 height = 0;
};

/** Reads the size from the header of the format that JUCE's image loader would pick for these
    bytes, PNG before JPEG, recognised as JUCE recognises them: the PNG's IHDR chunk or the JPEG's
    first frame header. Nothing for any other data, GIF included, and when no such header can be
    read whole (then JUCE's loader would find no image either). */
std::optional<DeclaredImageSize> declaredImageSize (const void* data, size_t size);

} // namespace talvoren

// The artwork path of the image fetcher on any body: the size limit, the header check, then
// JUCE's PNG, JPEG and GIF readers on what the check lets through. A decoded image is never
// larger than the limit allows, and every pixel of it can be read.
#include "FuzzTarget.h"

#include <cstdint>
#include <cstdlib>

#include "catalogue/MediaCacheDetail.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    namespace detail = talvoren::media_cache_detail;

    juce::MemoryInputStream stream (data, size, false);
    const auto body = detail::readImageBody (stream);

    if (! body.has_value())
        return 0;

    const auto image = detail::decodeArtwork (*body);

    if (! image.isValid())
        return 0;

    if (image.getWidth() > detail::maxArtworkSide || image.getHeight() > detail::maxArtworkSide)
        std::abort();

    // Touch every pixel so that a buffer sized wrongly shows up under AddressSanitizer.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    volatile juce::uint32 sum = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            sum = sum + pixels.getPixelColour (x, y).getARGB();

    return 0;
}

// The artwork path of the image fetcher on any body: the size limit, the header check, the
// decoding check, then JUCE's PNG and JPEG readers on what the checks let through. A decoded
// image is never larger than the limit allows, and all of its lines can be read.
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

    // Touch both ends of every line so that a buffer sized wrongly shows up under
    // AddressSanitizer.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    volatile juce::uint8 sum = 0;
    for (int y = 0; y < pixels.height; ++y)
        sum = sum + pixels.getLinePointer (y)[0] + pixels.getLinePointer (y)[pixels.width * pixels.pixelStride - 1];

    return 0;
}

#include "ImageHeader.h"

#include <cstring>

namespace talvoren
{
namespace
{
class Bytes
{
public:
    Bytes (const void* data, size_t size) : bytes (static_cast<const juce::uint8*> (data)), count (size) {}

    bool has (size_t position, size_t length) const   { return position <= count && length <= count - position; }
    juce::uint8 at (size_t position) const             { return bytes[position]; }

    bool matches (size_t position, const char* text) const
    {
        const auto length = std::strlen (text);
        return has (position, length) && std::memcmp (bytes + position, text, length) == 0;
    }

    juce::int64 bigEndian16 (size_t p) const    { return (juce::int64) ((at (p) << 8) | at (p + 1)); }

    juce::int64 bigEndian32 (size_t p) const
    {
        return ((juce::int64) at (p) << 24) | ((juce::int64) at (p + 1) << 16) | ((juce::int64) at (p + 2) << 8) | at (p + 3);
    }

private:
    const juce::uint8* bytes;
    size_t count;
};

// The signature, then the IHDR chunk, which must come first: length, type, width, height.
std::optional<DeclaredImageSize> pngSize (const Bytes& b)
{
    if (! b.matches (12, "IHDR") || ! b.has (16, 8))
        return std::nullopt;

    return DeclaredImageSize { ImageFormat::png, b.bigEndian32 (16), b.bigEndian32 (20) };
}

// Segments up to the first frame header, as the JPEG library reads them: bytes between segments
// are skipped, as are the fill bytes before a marker.
std::optional<DeclaredImageSize> jpegSize (const Bytes& b)
{
    size_t p = 2;

    for (;;)
    {
        while (b.has (p, 1) && b.at (p) != 0xff)
            ++p;

        while (b.has (p, 1) && b.at (p) == 0xff)
            ++p;

        if (! b.has (p, 1))
            return std::nullopt;

        const auto marker = b.at (p++);

        const bool isFrameHeader = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        const bool standsAlone = marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7);

        if (isFrameHeader)
        {
            // Length, sample precision, height, width.
            if (! b.has (p, 7))
                return std::nullopt;

            return DeclaredImageSize { ImageFormat::jpeg, b.bigEndian16 (p + 5), b.bigEndian16 (p + 3) };
        }

        if (standsAlone)
            continue;

        // A second start of image, the end of the image or its scan data before any frame
        // header: the library gives up.
        if (marker == 0xd8 || marker == 0xd9 || marker == 0xda || ! b.has (p, 2))
            return std::nullopt;

        const auto length = (size_t) b.bigEndian16 (p);

        if (length < 2)
            return std::nullopt;

        p += length;
    }
}

} // namespace

std::optional<DeclaredImageSize> declaredImageSize (const void* data, size_t size)
{
    if (data == nullptr)
        return std::nullopt;

    const Bytes b (data, size);

    // The order and the tests of JUCE's own readers (its JPEG reader wants 24 bytes to look at).
    if (b.has (0, 4) && b.matches (1, "PNG"))
        return pngSize (b);

    if (b.has (0, 24) && b.at (0) == 0xff && b.at (1) == 0xd8 && b.at (2) == 0xff)
        return jpegSize (b);

    return std::nullopt;
}

} // namespace talvoren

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
    size_t size() const                                { return count; }

    bool matches (size_t position, const char* text) const
    {
        const auto length = std::strlen (text);
        return has (position, length) && std::memcmp (bytes + position, text, length) == 0;
    }

    juce::int64 bigEndian16 (size_t p) const    { return (juce::int64) ((at (p) << 8) | at (p + 1)); }
    juce::int64 littleEndian16 (size_t p) const { return (juce::int64) (at (p) | (at (p + 1) << 8)); }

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

    return DeclaredImageSize { b.bigEndian32 (16), b.bigEndian32 (20) };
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

            return DeclaredImageSize { b.bigEndian16 (p + 5), b.bigEndian16 (p + 3) };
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

// The screen descriptor and its colour table, then blocks up to the first frame, as JUCE's GIF
// reader walks them: extensions are skipped block by block and stray bytes one by one.
std::optional<DeclaredImageSize> gifSize (const Bytes& b)
{
    if (! (b.matches (0, "GIF87a") || b.matches (0, "GIF89a")) || ! b.has (6, 7))
        return std::nullopt;

    const auto screenWidth = b.littleEndian16 (6);
    const auto screenHeight = b.littleEndian16 (8);
    const auto flags = b.at (10);
    size_t p = 13;

    if ((flags & 0x80) != 0)
        p += 3 * (size_t) (2 << (flags & 7));

    for (;;)
    {
        if (! b.has (p, 1))
            return std::nullopt;

        const auto block = b.at (p++);

        if (block == ';')
            return std::nullopt;

        if (block == '!')
        {
            ++p;   // the extension's label

            for (;;)
            {
                if (! b.has (p, 1))
                    return std::nullopt;

                const auto length = b.at (p++);

                if (length == 0)
                    break;

                p += length;
            }

            continue;
        }

        if (block != ',')
            continue;

        // Left, top, width, height, flags.
        if (! b.has (p, 9))
            return std::nullopt;

        return DeclaredImageSize { juce::jmax (screenWidth, b.littleEndian16 (p + 4)),
                                   juce::jmax (screenHeight, b.littleEndian16 (p + 6)) };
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

    if (b.has (0, 4) && b.matches (0, "GIF"))
        return gifSize (b);

    return std::nullopt;
}

} // namespace talvoren

/*
 * Builds a PNG file from an RgbImage in three chunks: an 8-bit truecolour header, one
 * zlib-compressed image-data chunk holding every row unfiltered, and an end chunk. putChunk frames
 * each chunk with its length in front and a CRC behind.
 */
#include "images.h"

#include <zlib.h>

namespace talvoren::service
{
namespace
{
void putBigEndian (std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char> ((value >> shift) & 0xFF);
}

void putChunk (std::string& out, const char* type, const std::string& data)
{
    putBigEndian (out, static_cast<std::uint32_t> (data.size()));
    // The CRC covers the four type letters and the data but not the length, so the type and data
    // are joined before checksumming.
    std::string typed = std::string (type, 4) + data;
    out += typed;
    auto crc = crc32 (0L, reinterpret_cast<const Bytef*> (typed.data()), static_cast<uInt> (typed.size()));
    putBigEndian (out, static_cast<std::uint32_t> (crc));
}
} // namespace

std::string encodePng (const RgbImage& image)
{
    std::string out ("\x89PNG\r\n\x1a\n", 8);

    std::string header;
    putBigEndian (header, static_cast<std::uint32_t> (image.width));
    putBigEndian (header, static_cast<std::uint32_t> (image.height));
    header += static_cast<char> (8);  // bit depth
    header += static_cast<char> (2);  // truecolour
    header += std::string (3, '\0');  // compression, filter, interlace
    putChunk (out, "IHDR", header);

    // Every row with filter type 0 (none).
    std::string raw;
    // Each pixel takes three bytes and each row gets a leading filter byte of 0, so a 4-pixel-wide
    // image gives 13 bytes per row.
    auto rowBytes = static_cast<std::size_t> (image.width * 3);
    raw.reserve ((rowBytes + 1) * static_cast<std::size_t> (image.height));
    for (int y = 0; y < image.height; ++y)
    {
        raw += '\0';
        raw.append (reinterpret_cast<const char*> (&image.pixels[static_cast<std::size_t> (y) * rowBytes]), rowBytes);
    }
    uLongf packedSize = compressBound (static_cast<uLong> (raw.size()));
    std::string packed (packedSize, '\0');
    // compressBound leaves room for the worst case, and compress2 updates packedSize to the real
    // length for the resize. On a zlib failure the whole result is an empty string.
    if (compress2 (reinterpret_cast<Bytef*> (&packed[0]), &packedSize,
                   reinterpret_cast<const Bytef*> (raw.data()), static_cast<uLong> (raw.size()), 6)
        != Z_OK)
        return {};
    packed.resize (packedSize);
    putChunk (out, "IDAT", packed);
    putChunk (out, "IEND", {});
    return out;
}
} // namespace talvoren::service

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace talvoren::service
{
struct RgbImage
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;  // rows of R, G, B bytes
};

// Abstract cover art: a two-colour gradient with rings and a stripe band, all from the seed.
RgbImage makeArtwork (std::uint64_t seed, int size);

std::string encodePng (const RgbImage& image);
// Empty text when the encoder fails.
std::string encodeJpeg (const RgbImage& image, int quality);
} // namespace talvoren::service

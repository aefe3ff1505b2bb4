/*
 * Draws square artwork deterministically from a seed. Every colour and shape comes from one Random
 * in a fixed order of draws, so the same seed and size always give the same pixels. Each pixel
 * starts on a mostly vertical gradient between two related hues. It may be tinted by a striped
 * band, then by anti-aliased ring outlines in a complementary accent colour, and is finally
 * clamped to 8-bit RGB.
 */
#include "images.h"

#include "random.h"

#include <algorithm>
#include <cmath>

namespace talvoren::service
{
namespace
{
struct Colour
{
    double r, g, b;
};

Colour fromHue (double hue, double saturation, double value)
{
    // Standard HSV to RGB conversion. h is the hue sector in [0, 6); for example, hue 0.25 gives h
    // = 1.5, sector 1, x = 0.5c, so green leads.
    double h = std::fmod (hue, 1.0) * 6.0;
    double c = value * saturation;
    double x = c * (1.0 - std::abs (std::fmod (h, 2.0) - 1.0));
    double m = value - c;
    Colour out { 0, 0, 0 };
    switch (static_cast<int> (h))
    {
        case 0: out = { c, x, 0 }; break;
        case 1: out = { x, c, 0 }; break;
        case 2: out = { 0, c, x }; break;
        case 3: out = { 0, x, c }; break;
        case 4: out = { x, 0, c }; break;
        // Covers sector 5 (magenta to red).
        default: out = { c, 0, x }; break;
    }
    return { out.r + m, out.g + m, out.b + m };
}

Colour mix (const Colour& a, const Colour& b, double t)
{
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
}
} // namespace

RgbImage makeArtwork (std::uint64_t seed, int size)
{
    // The order of draws below is part of the output: adding or moving a draw changes the artwork
    // for every existing seed.
    Random rng (seed);
    double hue = rng.unit();
    Colour top = fromHue (hue, rng.between (0.5, 0.9), rng.between (0.55, 0.95));
    Colour bottom = fromHue (hue + rng.between (0.15, 0.45), rng.between (0.6, 1.0), rng.between (0.15, 0.45));
    // Half a turn around the hue circle from the top colour, pale and at full value.
    Colour accent = fromHue (hue + 0.5, 0.35, 1.0);

    struct Ring
    {
        double x, y, radius, width;
    };
    std::vector<Ring> rings;
    int ringCount = rng.between (2, 4);
    for (int i = 0; i < ringCount; ++i)
        rings.push_back ({ rng.between (0.15, 0.85), rng.between (0.15, 0.85), rng.between (0.12, 0.4),
                           rng.between (0.015, 0.05) });
    double stripeAngle = rng.between (0.0, 3.14159);
    double stripeCentre = rng.between (0.3, 0.7);
    double stripePeriod = rng.between (0.03, 0.07);

    RgbImage image;
    image.width = size;
    image.height = size;
    image.pixels.resize (static_cast<std::size_t> (size * size * 3));
    double ca = std::cos (stripeAngle);
    double sa = std::sin (stripeAngle);
    for (int py = 0; py < size; ++py)
    {
        for (int px = 0; px < size; ++px)
        {
            double x = (px + 0.5) / size;
            double y = (py + 0.5) / size;
            // The weight runs from near 0 at the top-left corner to near 1 at the bottom-right,
            // dominated by height.
            Colour c = mix (top, bottom, std::clamp (y * 0.8 + x * 0.2, 0.0, 1.0));

            // Rotates the pixel about the centre by stripeAngle. The band is 0.24 wide across;
            // along it, the +10 keeps fmod's argument positive, so stripes alternate every half
            // period.
            double across = (x - 0.5) * ca + (y - 0.5) * sa + 0.5;
            double along = -(x - 0.5) * sa + (y - 0.5) * ca;
            if (std::abs (across - stripeCentre) < 0.12 && std::fmod (along + 10.0, stripePeriod) < stripePeriod * 0.5)
                c = mix (c, accent, 0.25);

            for (const auto& ring : rings)
            {
                double d = std::hypot (x - ring.x, y - ring.y);
                // Negative within ring.width of the circle gives a full 0.7 blend. The next 0.006
                // fades the blend linearly to zero to soften the edge. Later rings blend over
                // earlier ones.
                double edge = std::abs (d - ring.radius) - ring.width;
                if (edge < 0.0)
                    c = mix (c, accent, 0.7);
                else if (edge < 0.006)
                    c = mix (c, accent, 0.7 * (1.0 - edge / 0.006));
            }

            auto* p = &image.pixels[static_cast<std::size_t> ((py * size + px) * 3)];
            // The +0.5 rounds to nearest: 0.5 maps to 128.
            p[0] = static_cast<unsigned char> (std::clamp (c.r, 0.0, 1.0) * 255.0 + 0.5);
            p[1] = static_cast<unsigned char> (std::clamp (c.g, 0.0, 1.0) * 255.0 + 0.5);
            p[2] = static_cast<unsigned char> (std::clamp (c.b, 0.0, 1.0) * 255.0 + 0.5);
        }
    }
    return image;
}
} // namespace talvoren::service

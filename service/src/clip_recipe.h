#pragma once

#include <cstdint>
#include <string>

namespace talvoren::service
{
// Positions in the instrument vocabulary; the synthesiser picks its voices by them.
enum class Instrument
{
    drums,
    percussion,
    bass,
    synth,
    keys,
    guitar,
    vocals,
    fx,
    strings,
    brass,
    pads,
    count
};

// Key qualities as the search filter names them: "1" major, "2" minor, "atonal".
enum class KeyQuality
{
    atonal,
    major,
    minor
};

// Everything the synthesiser needs to make one clip. Several catalogue samples share a recipe,
// so they share the generated audio too.
struct ClipRecipe
{
    bool loop = false;
    Instrument instrument = Instrument::drums;
    int voice = 0;         // which one-shot sound of the instrument (kick, snare, ...)
    double bpm = 0.0;      // tempo of a loop, or of a one-shot that has one
    int bars = 0;          // length of a loop in 4/4 bars
    double seconds = 0.0;  // length of a one-shot
    int tonic = 0;         // 1 to 12 from C, 0 for none
    KeyQuality quality = KeyQuality::atonal;
    std::uint64_t variant = 0;

    double lengthSeconds() const;
    std::string cacheKey() const;
};
} // namespace talvoren::service

/*
 * Derives a recipe's playing length and a text key built from every field, so equal recipes give
 * equal keys.
 */
#include "clip_recipe.h"

#include <sstream>

namespace talvoren::service
{
double ClipRecipe::lengthSeconds() const
{
    // Two bars at 120 bpm last 2 × 4 × 60 / 120 = 4 s; a loop lacking a tempo or bars falls back
    // to seconds.
    if (loop && bpm > 0.0 && bars > 0)
        return bars * 4.0 * 60.0 / bpm;
    return seconds;
}

std::string ClipRecipe::cacheKey() const
{
    std::ostringstream key;
    key << (loop ? "loop" : "shot") << '-' << static_cast<int> (instrument) << '-' << voice << '-'
        << bpm << '-' << bars << '-' << seconds << '-' << tonic << '-'
        << static_cast<int> (quality) << '-' << variant;
    return key.str();
}
} // namespace talvoren::service

#pragma once

#include "clip_recipe.h"

#include <vector>

namespace talvoren::service
{
struct StereoAudio
{
    int sampleRate = 44100;
    std::vector<float> left;
    std::vector<float> right;

    std::size_t frames() const { return left.size(); }
};

// Synthesises the clip: a loop is exactly its bars long at its tempo and wraps seamlessly,
// a one-shot is its length. The result peaks at about -1 dBFS.
StereoAudio renderClip (const ClipRecipe& recipe, int sampleRate);
} // namespace talvoren::service

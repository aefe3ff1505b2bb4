#include "DurationFormat.h"

#include <cmath>

namespace talvoren
{

juce::String formatDuration (double seconds)
{
    // Halves round away from zero; a negative (or unreadable) duration shows as 0:00.
    const auto rounded = std::round (seconds);
    const auto total = rounded > 0.0 ? (juce::int64) juce::jmin (rounded, 1.0e15) : (juce::int64) 0;
    return juce::String (total / 60) + ":" + juce::String (total % 60).paddedLeft ('0', 2);
}

} // namespace talvoren

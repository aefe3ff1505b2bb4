#pragma once

#include <juce_core/juce_core.h>

namespace talvoren
{

/** A duration as minutes and two-digit seconds, rounded to whole seconds: 75.4 gives 1:15. */
juce::String formatDuration (double seconds);

} // namespace talvoren

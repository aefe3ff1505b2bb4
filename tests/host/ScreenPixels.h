#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace talvoren::testsupport
{

/** The pixel values of an area of the screen (in screen coordinates, inside the screen), row by
    row, as the X server shows them now: what any window there has drawn, whichever process drew
    it. Empty when the area cannot be read. */
std::vector<juce::uint32> screenPixels (juce::Rectangle<int> area);

} // namespace talvoren::testsupport

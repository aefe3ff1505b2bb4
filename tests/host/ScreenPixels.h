#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace talvoren::testsupport
{

/** The pixel values of an area of the screen (in screen coordinates, inside the screen), row by
    row, as the screen shows them now: what any window there has drawn, whichever process drew
    it. On a 24-bit display (the test displays) each is 0x00RRGGBB. Empty when the area cannot
    be read. */
std::vector<juce::uint32> screenPixels (juce::Rectangle<int> area);

} // namespace talvoren::testsupport

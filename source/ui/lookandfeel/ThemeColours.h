#pragma once

#include <juce_graphics/juce_graphics.h>

namespace talvoren
{

/** The palette of the window. Every painter reads its colours from here. */
struct ThemeColours
{
    static inline const juce::Colour white { 0xffffffff };
    static inline const juce::Colour ink   { 0xff1b1e27 };   // window background, text on light surfaces
    static inline const juce::Colour lime  { 0xffb6ff00 };   // the accent
    static inline const juce::Colour grey  { 0xffababab };   // secondary text
    static inline const juce::Colour black { 0xff000000 };
    static inline const juce::Colour green { 0xff82fc12 };   // a lime button under the mouse
    static inline const juce::Colour light { 0xffdedede };   // text fields and the search pill
    static inline const juce::Colour panel { 0xff2d303e };   // buttons, menus, cards
    static inline const juce::Colour amber { 0xffffb000 };   // owned, but the file is not on disk
};

} // namespace talvoren

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace talvoren
{

/** Draws a key with its accidentals ("#", flat and sharp signs, and a "b"
    after a note letter) smaller than the letters, shrunk to fit but never enlarged. */
class MusicalKeyLabel : public juce::Label
{
public:
    void paint (juce::Graphics&) override;

    /** True for the characters drawn small, given the one before. */
    static bool isAccidental (juce::juce_wchar character, juce::juce_wchar previous);
};

} // namespace talvoren

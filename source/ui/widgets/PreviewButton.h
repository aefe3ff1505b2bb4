#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace talvoren
{

/** A row's round play/pause button: a play triangle on white, a pause glyph on lime. */
class PreviewButton : public juce::Button
{
public:
    PreviewButton();

    /** Changes the glyph and the accessible title; repaints only on a change. */
    void setPlaying (bool shouldShowPlaying);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    bool playing = false;
};

} // namespace talvoren

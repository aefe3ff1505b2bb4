#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace talvoren
{

/** The preview pitch, -12 to +12 semitones: dragged up or down (4 px per semitone), stepped by
    the wheel or the arrow keys, reset by a double-click. A plain click only toggles its look. */
class PitchDragButton : public juce::TextButton
{
public:
    PitchDragButton();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

    /** "Pitch: +3", "Pitch: 0", "Pitch: -5". */
    static juce::String textFor (int pitch);

    int pitch = 0;
    int pitchAtMouseDown = 0;
    std::function<void (int)> onChange;

private:
    /** Sets the clamped pitch and its text; true when the pitch changed. */
    bool update (int newPitch);
};

} // namespace talvoren

/*
 * A button that holds a semitone offset, clamped to -12..12 and shown in its text. Dragging sets
 * the offset relative to its value at mouse-down, the wheel and arrow keys step it by one, and a
 * double-click resets it. Every path goes through update, which clamps the value, sets the text
 * and reports whether the value changed; onChange receives the new pitch.
 */
#include "PitchDragButton.h"

namespace talvoren
{

PitchDragButton::PitchDragButton()
    : juce::TextButton (textFor (0))
{
}

juce::String PitchDragButton::textFor (int value)
{
    // Positive values get an explicit plus sign; zero and negative values use the number's own
    // form.
    return "Pitch: " + juce::String (value > 0 ? "+" : "") + juce::String (value);
}

bool PitchDragButton::update (int newPitch)
{
    const auto old = pitch;
    pitch = juce::jlimit (-12, 12, newPitch);
    setButtonText (textFor (pitch));
    return pitch != old;
}

void PitchDragButton::mouseDown (const juce::MouseEvent& e)
{
    // The drag counts from the press, so the value at the moment of the press is stored before the
    // base class handles the click.
    pitchAtMouseDown = pitch;
    juce::TextButton::mouseDown (e);
}

void PitchDragButton::mouseDrag (const juce::MouseEvent& e)
{
    // Upwards raises; the division truncates, so the first step needs 4 px either way.
    const auto dy = juce::roundToInt (e.getDistanceFromDragStartY());

    // Dragging up 10 px gives dy = -10, and -10 / 4 = -2, so the pitch rises by 2; a 3 px move
    // either way gives 0. onChange fires only when the clamped value actually moved.
    if (update (pitchAtMouseDown - dy / 4) && onChange)
        onChange (pitch);
}

void PitchDragButton::mouseUp (const juce::MouseEvent& e)
{
    juce::TextButton::mouseUp (e);
}

void PitchDragButton::mouseDoubleClick (const juce::MouseEvent&)
{
    update (0);

    if (onChange)
        onChange (0);
}

void PitchDragButton::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A reversed wheel has its sign flipped. Only the sign matters, so each event moves one
    // semitone.
    const auto delta = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;

    if (delta == 0.0f)
        return;

    if (update (pitch + (delta > 0.0f ? 1 : -1)) && onChange)
        onChange (pitch);
}

bool PitchDragButton::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());
    const auto code = key.getKeyCode();

    // Up and right raise the pitch and down and left lower it, only without modifiers; every other
    // key goes to the base button.
    if (plain && (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey
                  || code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey))
    {
        const auto up = code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey;
        update (pitch + (up ? 1 : -1));

        if (onChange)
            onChange (pitch);

        return true;
    }

    return juce::TextButton::keyPressed (key);
}

} // namespace talvoren

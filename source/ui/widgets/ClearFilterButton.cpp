/*
 * Paints the cross that clears one filter: a faint white rounded backdrop while hovered or
 * focused, stronger while pressed, then two white strokes crossing at the centre.
 */
#include "ClearFilterButton.h"

#include "ui/lookandfeel/ThemeColours.h"

namespace talvoren
{

ClearFilterButton::ClearFilterButton()
    : juce::Button ("Clear filter")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ClearFilterButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // Passing true also counts focus held by a child, so keyboard focus shows the same backdrop as
    // the pointer.
    if (highlighted || hasKeyboardFocus (true))
    {
        g.setColour (ThemeColours::white.withAlpha (down ? 0.2f : 0.1f));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    }

    const auto cx = w / 2.0f, cy = h / 2.0f;
    g.setColour (ThemeColours::white);
    // Each stroke runs 3 px each way from the centre, so the cross stays 6 by 6 px at any button
    // size.
    g.drawLine (cx - 3.0f, cy - 3.0f, cx + 3.0f, cy + 3.0f, 1.8f);
    g.drawLine (cx - 3.0f, cy + 3.0f, cx + 3.0f, cy - 3.0f, 1.8f);
}

} // namespace talvoren

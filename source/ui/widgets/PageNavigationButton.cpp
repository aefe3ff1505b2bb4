/*
 * Paints a text button as a chevron, pointing right for forward and left for back, with an
 * optional bar beyond its tip for a jump to the first or last page. The button text is never
 * painted; the title gives the button a spoken name.
 */
#include "PageNavigationButton.h"

#include "ui/lookandfeel/ThemeColours.h"

namespace talvoren
{

PageNavigationButton::PageNavigationButton (const juce::String& name, bool isForward, bool isToEnd)
    : juce::TextButton (name), forward (isForward), toEnd (isToEnd)
{
    setTitle (name + " page");
}

void PageNavigationButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = getWidth(), h = getHeight();
    const auto cx = (float) w / 2.0f, cy = (float) h / 2.0f;
    // d mirrors every horizontal offset, so one set of coordinates draws both directions.
    const auto d = forward ? 1.0f : -1.0f;
    const auto enabled = isEnabled();
    // Keyboard focus lights the button just like hovering does, but a disabled button never
    // lights.
    const auto hot = enabled && (highlighted || hasKeyboardFocus (true));

    if (enabled && (hot || down))
    {
        g.setColour (ThemeColours::lime.withAlpha (down ? 0.22f : 0.12f));
        g.fillRoundedRectangle (3.0f, 1.0f, (float) juce::jmax (w - 6, 0), (float) juce::jmax (h - 2, 0), 6.0f);
    }

    g.setColour (! enabled ? ThemeColours::white.withAlpha ((juce::uint8) 0x4c)
                           : (hot || down) ? ThemeColours::lime : ThemeColours::white);

    juce::Path chevron;
    chevron.startNewSubPath (cx - 4.0f * d, cy - 7.0f);
    chevron.lineTo (cx + 4.0f * d, cy);
    chevron.lineTo (cx - 4.0f * d, cy + 7.0f);
    g.strokePath (chevron, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The bar sits 9 px from the centre on the tip's side, 5 px beyond the chevron's point.
    if (toEnd)
        g.drawLine (cx + 9.0f * d, cy - 8.0f, cx + 9.0f * d, cy + 8.0f, 3.0f);
}

} // namespace talvoren

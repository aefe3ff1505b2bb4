/*
 * Paints a text button as bare left-aligned text with no background: grey at rest, and white when
 * hovered or focused.
 */
#include "PublisherLink.h"

#include "ui/lookandfeel/TalvorenLookAndFeel.h"
#include "ui/lookandfeel/ThemeColours.h"

namespace talvoren
{

void PublisherLink::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.setColour (highlighted || hasKeyboardFocus (true) ? ThemeColours::white : ThemeColours::grey);

    g.setFont (themeFont (*this, 14.0f, false, juce::Font (14.0f)));

    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centredLeft, true);
}

} // namespace talvoren

/*
 * Applies the window's theme colours and fonts to single controls that set them on themselves
 * rather than taking them from the look-and-feel. Each function only sets colours, fonts and mouse
 * flags on the control passed in, so calling one again on the same control leaves it as it was.
 */
#include "ControlStyles.h"

#include "ThemeColours.h"

namespace talvoren
{

// The state is set without notification, so setting a button up never calls its click handlers or
// listeners.
void setupToggleButton (juce::Button& button, bool state)
{
    button.setClickingTogglesState (true);
    button.setToggleState (state, juce::dontSendNotification);
    button.setColour (juce::TextButton::buttonColourId, ThemeColours::panel);
    button.setColour (juce::TextButton::buttonOnColourId, ThemeColours::lime);
    button.setColour (juce::TextButton::textColourOffId, ThemeColours::white);
    button.setColour (juce::TextButton::textColourOnId, ThemeColours::ink);
}

void styleComboBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, ThemeColours::panel);
    box.setColour (juce::ComboBox::textColourId, ThemeColours::white);
    box.setColour (juce::ComboBox::outlineColourId, ThemeColours::white.withAlpha ((juce::uint8) 0x33));
    box.setColour (juce::ComboBox::arrowColourId, ThemeColours::white);
    box.setColour (juce::PopupMenu::backgroundColourId, ThemeColours::panel);
    box.setColour (juce::PopupMenu::textColourId, ThemeColours::white);
    box.setColour (juce::PopupMenu::highlightedBackgroundColourId, ThemeColours::lime);
    box.setColour (juce::PopupMenu::highlightedTextColourId, ThemeColours::ink);
}

void styleLabel (juce::Label& label, float height, juce::Colour colour, bool bold)
{
    label.setColour (juce::Label::textColourId, colour);

    const juce::Font font (height, bold ? juce::Font::bold : juce::Font::plain);

    // Compares first, so restyling a label with the font it already has leaves it untouched.
    if (label.getFont() != font)
        label.setFont (font);

    // With children excluded as well, clicks fall through to whatever lies under the label.
    label.setInterceptsMouseClicks (false, false);
}

} // namespace talvoren

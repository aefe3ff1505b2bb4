#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace talvoren
{

/** A button that toggles when clicked, in the window's off (panel) and on (lime) colours. */
void setupToggleButton (juce::Button& button, bool state);

/** The colours of a combo box and of its pop-up menu. */
void styleComboBox (juce::ComboBox& box);

/** Text colour and font of a label that only shows text: it takes no mouse clicks. The
    look-and-feel draws bold fonts in its medium typeface and the others in its regular one. */
void styleLabel (juce::Label& label, float height, juce::Colour colour, bool bold);

} // namespace talvoren

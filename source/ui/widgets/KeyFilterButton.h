#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace talvoren
{

/** The key filter: shows the chosen key ("Key: All", "Key: C#/Db Major", "Key: Atonal") and
    opens the key panel. Its two texts are the identifiers the search request sends. */
class KeyFilterButton : public juce::TextButton
{
public:
    KeyFilterButton();
    ~KeyFilterButton() override;

    void updateText();
    /** Forgets the key, without onChange. */
    void clear();
    /** Opens the key panel in a call-out box pointing at this button. */
    void showKeyPanel();

    /** The text of note position 1 ("C") to 12 ("B"); empty for anything else. */
    static juce::String noteName (int position);

    juce::String tonic;     // empty, or "1" to "12"
    juce::String quality;   // empty, "1" (major), "2" (minor) or "atonal"
    std::function<void()> onChange;

private:
    // The open panel's box, closed with the button so it never outlives the window.
    juce::Component::SafePointer<juce::CallOutBox> keyPanelBox;
};

/** The content of the key call-out box: twelve notes laid out like a keyboard, major, minor,
    atonal and a clear button. Every choice goes straight to the owner button and searches. */
class KeyPanel : public juce::Component
{
public:
    explicit KeyPanel (KeyFilterButton& owner);

    /** 0 to 11 a note, 12 major, 13 minor, 14 atonal, 15 clear. */
    void choose (int index);
    void refreshButtons();

    void paint (juce::Graphics&) override;

    juce::Component::SafePointer<KeyFilterButton> owner;
    juce::OwnedArray<juce::TextButton> buttons;
};

} // namespace talvoren

/*
 * Implements the key filter: a button whose label shows the chosen key, and a call-out panel of 16
 * buttons that edits that key. The button stores tonic as "1" to "12" for C to B, and quality as
 * "1" (major), "2" (minor) or "atonal", where empty means any. The panel reaches its owner through
 * a safe pointer and writes those strings directly in choose. It then relabels the button,
 * re-toggles its own buttons and calls onChange. The destructor closes any panel that is still
 * open.
 */
#include "KeyFilterButton.h"

#include "CallOutClosing.h"

#include "ui/lookandfeel/TalvorenLookAndFeel.h"
#include "ui/lookandfeel/ThemeColours.h"

namespace talvoren
{
namespace
{
// Indexed by tonic minus one, so "1" names C and "12" names B.
const char* const noteNames[] = { "C", "C#/Db", "D", "D#/Eb", "E", "F",
                                  "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B" };

// Placement of one button in the 280 by 260 panel. The array order is what the buttons mean to
// choose and refreshButtons: 0 to 11 are the notes, 12 Major, 13 Minor, 14 Atonal and 15 Clear
// key.
struct PanelButton
{
    const char* text;
    int x, y, w, h;
};

// Naturals on the lower row, sharps above them, like a keyboard.
const PanelButton panelButtons[] = {
    { "C", 10, 68, 33, 38 },      { "C#/Db", 29, 24, 35, 38 }, { "D", 47, 68, 33, 38 },
    { "D#/Eb", 66, 24, 35, 38 },  { "E", 84, 68, 33, 38 },     { "F", 121, 68, 33, 38 },
    { "F#/Gb", 140, 24, 35, 38 }, { "G", 158, 68, 33, 38 },    { "G#/Ab", 177, 24, 35, 38 },
    { "A", 195, 68, 33, 38 },     { "A#/Bb", 214, 24, 35, 38 }, { "B", 232, 68, 33, 38 },
    { "Major", 10, 118, 126, 38 }, { "Minor", 144, 118, 126, 38 },
    { "Atonal", 10, 166, 260, 38 }, { "Clear key", 10, 214, 260, 32 },
};

/** A round note or quality button of the key panel; a sharp's two names stack on two lines. */
class KeyNoteButton : public juce::TextButton
{
public:
    explicit KeyNoteButton (const juce::String& noteText) : juce::TextButton (noteText)
    {
        setTooltip (noteText);
    }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        const auto on = getToggleState();
        // The panel sets the on colour to lime and the off colour to panel; both are shaded for
        // hover and press.
        const auto colour = TalvorenLookAndFeel::shadeButton (findColour (on ? buttonOnColourId : buttonColourId),
                                                              highlighted, down);

        const auto w = (float) getWidth(), h = (float) getHeight();
        // Half the shorter side as the radius gives 33 by 38 notes round ends and the wide rows
        // pill shapes.
        const auto radius = juce::jmin (w, h) / 2.0f;
        g.setColour (colour);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, radius);
        g.setColour (ThemeColours::white);
        // The outline is inset by half a pixel so that the 1 px stroke falls inside the bounds.
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), radius - 0.5f, 1.0f);

        g.setColour (findColour (on ? textColourOnId : textColourOffId));

        g.setFont (themeFont (*this, 13.0f, true, juce::Font (13.0f, juce::Font::bold)));

        // "C#/Db" is drawn as C# above Db, and the fit allows at most two lines.
        g.drawFittedText (getButtonText().replace ("/", "\n"),
                          juce::Rectangle<int> (2, 2, juce::jmax (getWidth() - 4, 0), juce::jmax (getHeight() - 4, 0)),
                          juce::Justification::centred, 2);
    }
};
} // namespace

KeyFilterButton::KeyFilterButton()
    : juce::TextButton ("Key: All")
{
    setColour (buttonColourId, ThemeColours::ink);
    setColour (buttonOnColourId, ThemeColours::ink);
    setColour (textColourOffId, ThemeColours::white);
    setColour (textColourOnId, ThemeColours::white);
    onClick = [this] { showKeyPanel(); };
}

KeyFilterButton::~KeyFilterButton()
{
    // The box and panel borrowed this button's look-and-feel; dismissCallOut releases it from both
    // before closing the box.
    dismissCallOut (keyPanelBox);
}

juce::String KeyFilterButton::noteName (int position)
{
    // Any position outside 1 to 12 gives an empty name.
    return position >= 1 && position <= 12 ? juce::String (noteNames[position - 1]) : juce::String();
}

void KeyFilterButton::updateText()
{
    juce::String key;

    // For example, tonic "3" with quality "2" gives "Key: D Minor"; empty tonic and quality give
    // "Key: All".
    if (tonic.isNotEmpty() && tonic.containsOnly ("0123456789"))
        key = noteName (tonic.getIntValue());

    if (quality.isNotEmpty())
    {
        // Any quality other than "atonal" and "1" reads as Minor.
        const juce::String name = quality == "atonal" ? "Atonal" : quality == "1" ? "Major" : "Minor";
        key = key.isEmpty() ? name : key + " " + name;
    }

    setButtonText ("Key: " + (key.isEmpty() ? juce::String ("All") : key));
}

void KeyFilterButton::clear()
{
    tonic.clear();
    quality.clear();
    updateText();
}

void KeyFilterButton::showKeyPanel()
{
    auto panel = std::make_unique<KeyPanel> (*this);
    // Panel and box take the button's look-and-feel so they paint in the window's style.
    panel->setLookAndFeel (&getLookAndFeel());

    // The box is shown pointing at the button's screen area; keyPanelBox becomes null once the
    // framework deletes the box.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (panel), getScreenBounds(), nullptr);
    box.setLookAndFeel (&getLookAndFeel());
    keyPanelBox = &box;
}

KeyPanel::KeyPanel (KeyFilterButton& ownerButton)
    : owner (&ownerButton)
{
    setSize (280, 260);

    // Indices 0 to 14 get the round KeyNoteButton; index 15, Clear key, stays a plain TextButton.
    for (int index = 0; index < 16; ++index)
    {
        const auto& spec = panelButtons[index];
        auto* button = index < 15 ? new KeyNoteButton (spec.text) : new juce::TextButton (spec.text);
        buttons.add (button);
        addAndMakeVisible (button);
        button->setColour (juce::TextButton::buttonColourId, ThemeColours::panel);
        button->setColour (juce::TextButton::buttonOnColourId, ThemeColours::lime);
        button->setColour (juce::TextButton::textColourOffId, ThemeColours::white);
        button->setColour (juce::TextButton::textColourOnId, ThemeColours::black);
        // The index captured here is the only thing choose uses to tell the buttons apart.
        button->onClick = [this, index] { choose (index); };
        button->setBounds (spec.x, spec.y, spec.w, spec.h);
    }

    refreshButtons();
}

void KeyPanel::choose (int index)
{
    // The owner can be deleted while the panel is still open; clicks then change nothing.
    auto* button = owner.getComponent();

    if (button == nullptr)
        return;

    auto& tonic = button->tonic;
    auto& quality = button->quality;

    if (index >= 0 && index < 12)
    {
        const juce::String note (index + 1);
        // Clicking the chosen note again clears it: index 2 sets tonic "3" (D), and a second click
        // empties the tonic.
        tonic = tonic == note ? juce::String() : note;

        if (quality == "atonal")   // a note cancels atonal
            quality.clear();
    }
    else if (index == 12 || index == 13)
    {
        const juce::String value (index == 12 ? "1" : "2");
        // Major and Minor share the quality field, so picking one replaces the other, and picking
        // it again clears it.
        quality = quality == value ? juce::String() : value;
    }
    else if (index == 14)
    {
        tonic.clear();
        // Atonal removes the tonic and toggles itself on or off.
        quality = quality == "atonal" ? juce::String() : juce::String ("atonal");
    }
    else if (index == 15)
    {
        tonic.clear();
        quality.clear();
    }

    button->updateText();
    refreshButtons();

    if (button->onChange)
        button->onChange();
}

void KeyPanel::refreshButtons()
{
    auto* button = owner.getComponent();

    if (button == nullptr)
        return;

    // Toggling without notification keeps the refresh from firing the buttons' onClick and looping
    // back into choose; Clear key is never toggled.
    for (int index = 0; index < 12; ++index)
        buttons[index]->setToggleState (button->tonic == juce::String (index + 1), juce::dontSendNotification);

    buttons[12]->setToggleState (button->quality == "1", juce::dontSendNotification);
    buttons[13]->setToggleState (button->quality == "2", juce::dontSendNotification);
    buttons[14]->setToggleState (button->quality == "atonal", juce::dontSendNotification);
}

void KeyPanel::paint (juce::Graphics& g)
{
    // Fills the whole panel so that the call-out's content sits on the panel colour.
    g.fillAll (ThemeColours::panel);
}

} // namespace talvoren

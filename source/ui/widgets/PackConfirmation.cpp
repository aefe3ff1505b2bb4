/*
 * A full-window card that either asks whether to download a whole pack or says there are not
 * enough credits. The constructor fixes the mode through notEnoughCredits: confirm mode shows No
 * and Yes, while short mode hides No, relabels Yes as OK and shows a link to the credit page.
 * resized centres a fixed-height card and places the buttons and link inside it. paint draws the
 * card, the texts and the sentence around the link from that same card rectangle, so it relies on
 * resized having run. Every answer, Escape included, goes out through onChoice.
 */
#include "PackConfirmation.h"

#include "catalogue/ServiceEndpoint.h"
#include "ui/lookandfeel/ThemeColours.h"

#include <cmath>

namespace talvoren
{
namespace
{
// The halves of the sentence around the link. resized measures topUpLead to place the link right
// after it, and paint draws both halves beside the link.
constexpr const char* topUpLead = "Please go to ";
constexpr const char* topUpTail = " to refill.";
} // namespace

PackConfirmation::Choice::Choice (const juce::String& buttonText, TalvorenLookAndFeel& laf, bool isPrimary)
    : juce::TextButton (buttonText), lookAndFeel (laf), primary (isPrimary)
{
}

void PackConfirmation::Choice::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Pressing darkens the colour more than hovering does: 0.15 against 0.06.
    auto colour = primary ? ThemeColours::lime : ThemeColours::white;

    if (down)
        colour = colour.darker (0.15f);
    else if (highlighted)
        colour = colour.darker (0.06f);

    const auto bounds = getLocalBounds().toFloat();
    g.setColour (colour);
    g.fillRoundedRectangle (bounds, 8.0f);

    g.setColour (ThemeColours::ink);
    g.setFont (lookAndFeel.makeFont (16.0f, false));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);

    // The focus ring is inset 3 px inside the filled shape.
    if (hasKeyboardFocus (true))
        g.drawRoundedRectangle (3.0f, 3.0f, juce::jmax (bounds.getWidth() - 6.0f, 0.0f),
                                juce::jmax (bounds.getHeight() - 6.0f, 0.0f), 6.0f, 1.0f);
}

PackConfirmation::PackConfirmation (TalvorenLookAndFeel& laf, std::function<void (bool)> choice, bool shortOfCredits)
    : lookAndFeel (laf),
      onChoice (std::move (choice)),
      noButton ("No", laf, false),
      yesButton (shortOfCredits ? "OK" : "Yes", laf, true),
      topUpLink ("Settings", catalogueServiceUrl().getChildURL ("commerce/credit/")),
      notEnoughCredits (shortOfCredits)
{
    addAndMakeVisible (noButton);
    addAndMakeVisible (yesButton);
    // In short mode only the primary button remains, and its click answers true.
    noButton.setVisible (! notEnoughCredits);

    // The link is added hidden and shown only in short mode.
    addChildComponent (topUpLink);
    topUpLink.setVisible (notEnoughCredits);
    topUpLink.setFont (lookAndFeel.makeFont (16.0f, false), false, juce::Justification::centredLeft);
    topUpLink.setColour (juce::HyperlinkButton::textColourId, ThemeColours::lime);

    noButton.onClick = [this] { if (onChoice) onChoice (false); };
    yesButton.onClick = [this] { if (onChoice) onChoice (true); };
    setWantsKeyboardFocus (true);
}

bool PackConfirmation::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Escape without Shift, Ctrl or Alt answers false. The key is consumed even when no callback
    // is set.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()))
    {
        if (onChoice)
            onChoice (false);

        return true;
    }

    return false;
}

void PackConfirmation::resized()
{
    // The card is at most 460 px wide, keeps a 12 px margin on each side of a narrower window, is
    // always 240 px high, and is centred. For example, a 1000 x 600 window puts the card at (270,
    // 180).
    const auto width = juce::jmin (getWidth() - 24, 460);
    card = { (getWidth() - width) / 2, (getHeight() - 240) / 2, width, 240 };

    const auto x = card.getX(), y = card.getY(), w = card.getWidth();
    // Yes ends 32 px from the card's right edge and No ends 12 px left of Yes; both are 100 x 50
    // and sit 158 px down.
    yesButton.setBounds (x + w - 132, y + 158, 100, 50);
    noButton.setBounds (x + w - 244, y + 158, 100, 50);

    const auto font = lookAndFeel.makeFont (16.0f, false);
    // The link starts where the lead text ends in the same 16 px font, so the two read as one
    // sentence. Its width is the measured word, rounded up, plus 2 px.
    const auto linkLeft = x + 32 + juce::roundToInt (font.getStringWidthFloat (topUpLead));
    const auto linkWidth = (int) std::ceil (font.getStringWidthFloat ("Settings")) + 2;
    topUpLink.setBounds (linkLeft, y + 132, linkWidth, 22);
}

void PackConfirmation::paint (juce::Graphics& g)
{
    const auto area = card.toFloat();
    g.setColour (ThemeColours::panel);
    g.fillRoundedRectangle (area, 12.0f);
    g.setColour (ThemeColours::white.withAlpha ((juce::uint8) 0x99));
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f),
                            juce::jmax (area.getHeight() - 1.0f, 0.0f), 12.0f, 1.0f);

    // A lime glow behind the primary button; the button itself paints over it afterwards, as a
    // child.
    juce::DropShadow (ThemeColours::lime.withAlpha ((juce::uint8) 0x59), 24, {}).drawForRectangle (g, yesButton.getBounds());

    const auto x = card.getX(), y = card.getY(), textWidth = juce::jmax (card.getWidth() - 64, 0);
    g.setColour (ThemeColours::white);
    g.setFont (lookAndFeel.makeFont (32.0f, true));
    g.drawText (notEnoughCredits ? "Not enough credits" : "Download entire pack?",
                juce::Rectangle<int> (x + 32, y + 32, textWidth, 40), juce::Justification::centredLeft, true);

    g.setFont (lookAndFeel.makeFont (16.0f, false));
    // The body text gets up to three lines in a 60 px box.
    g.drawFittedText (notEnoughCredits ? "Sorry. You do not have enough credits to purchase this pack."
                                       : "This action will download the entire pack. Are you sure\nyou wish to proceed?",
                      juce::Rectangle<int> (x + 32, y + 90, textWidth, 60), juce::Justification::topLeft, 3, 1.0f);

    if (notEnoughCredits)
    {
        const auto link = topUpLink.getBounds();
        // The lead fills the space from the text margin to the link's left edge, and the tail
        // starts at the link's right edge; neither is shortened with ellipses.
        g.drawText (topUpLead, juce::Rectangle<int> (x + 32, y + 132, link.getX() - x - 32, 22),
                    juce::Justification::centredLeft, false);
        g.drawText (topUpTail, juce::Rectangle<int> (link.getRight(), y + 132, 100, 22),
                    juce::Justification::centredLeft, false);
    }
}

} // namespace talvoren

/*
 * Builds, lays out and paints the sign-in card, a fixed 460 by 394 box centred over a translucent
 * dimming of the whole panel. Return in the e-mail field moves focus to the password; Return
 * there, or Sign In, runs submit, which checks both fields, sets the busy state and hands the
 * trimmed e-mail and the raw password to the owner's callback. Cancel, the close cross and a bare
 * Escape all answer false instead. While busy, submit ignores further calls, so after a failed
 * attempt the owner must call showError or setBusy (false) to re-enable the fields.
 */
#include "SignInPanel.h"

#include "catalogue/ServiceEndpoint.h"
#include "ui/lookandfeel/ControlStyles.h"
#include "ui/lookandfeel/ThemeColours.h"

namespace talvoren
{
namespace
{
// Card size in pixels; resized places every child at fixed offsets from the card's corner, and
// paint's outline uses these sizes less one.
constexpr int cardWidth = 460;
constexpr int cardHeight = 394;

/** The sign-up link turns lime under the pointer. */
void followHover (juce::HyperlinkButton& link)
{
    // Runs on each state change of the link, so the colour follows isOver both when the pointer
    // enters and when it leaves.
    link.setColour (juce::HyperlinkButton::textColourId, link.isOver() ? ThemeColours::lime : ThemeColours::white);
}
} // namespace

SignInPanel::SignInPanel (ResultCallback callback)
    : submitButton ("Sign In"),
      cancelButton ("Cancel"),
      closeButton (juce::String::charToString ((juce::juce_wchar) 0x00d7)),
      signUpLink ("New to Talvoren Sounds? Sign up", catalogueServiceUrl().getChildURL ("accounts/signup/")),
      onResult (std::move (callback))
{
    // The panel paints only a translucent dim layer, so whatever lies behind it must still be
    // drawn.
    setOpaque (false);
    // Lets keyPressed receive Escape even when no child holds the focus.
    setWantsKeyboardFocus (true);

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &hintLabel, &emailLabel, &passwordLabel,
                                                                 &emailEditor, &passwordEditor, &submitButton,
                                                                 &cancelButton, &messageLabel, &signUpLink, &closeButton })
        addAndMakeVisible (child);

    titleLabel.setText ("Sign in to Talvoren Sounds", juce::dontSendNotification);
    styleLabel (titleLabel, 24.0f, ThemeColours::white, true);
    titleLabel.setJustificationType (juce::Justification::centred);

    hintLabel.setText ("Use the same account as " + catalogueServiceUrl().getDomain() + ".", juce::dontSendNotification);
    styleLabel (hintLabel, 13.0f, ThemeColours::grey, false);
    hintLabel.setJustificationType (juce::Justification::centred);

    styleLabel (messageLabel, 14.0f, ThemeColours::white, false);

    emailLabel.setText ("Email", juce::dontSendNotification);
    styleLabel (emailLabel, 11.0f, ThemeColours::grey, true);
    passwordLabel.setText ("Password", juce::dontSendNotification);
    styleLabel (passwordLabel, 11.0f, ThemeColours::grey, true);

    for (auto* field : { &emailEditor, &passwordEditor })
    {
        field->setLookAndFeel (&lookAndFeel);
        field->setFont (lookAndFeel.makeFont (15.0f, false));
        field->setColour (juce::TextEditor::textColourId, ThemeColours::ink);
        field->setColour (juce::TextEditor::backgroundColourId, ThemeColours::light);
        field->setJustification (juce::Justification::centredLeft);
    }

    emailEditor.setTextToShowWhenEmpty ("Email", ThemeColours::ink);
    passwordEditor.setTextToShowWhenEmpty ("Password", ThemeColours::ink);
    // Each typed character shows as a bullet.
    passwordEditor.setPasswordCharacter ((juce::juce_wchar) 0x2022);

    emailEditor.onReturnKey = [this] { passwordEditor.grabKeyboardFocus(); };
    passwordEditor.onReturnKey = [this] { submit(); };

    submitButton.setColour (juce::TextButton::buttonColourId, ThemeColours::lime);
    submitButton.setColour (juce::TextButton::textColourOffId, ThemeColours::ink);
    submitButton.onClick = [this] { submit(); };

    cancelButton.setColour (juce::TextButton::buttonColourId, ThemeColours::ink);
    cancelButton.setColour (juce::TextButton::textColourOffId, ThemeColours::white);
    cancelButton.onClick = [this] { cancel(); };

    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    closeButton.setColour (juce::TextButton::textColourOffId, ThemeColours::grey);
    closeButton.setTooltip ("Close sign in");
    closeButton.onClick = [this] { cancel(); };

    signUpLink.setColour (juce::HyperlinkButton::textColourId, ThemeColours::white);
    signUpLink.setFont (lookAndFeel.makeFont (16.0f, true), true, juce::Justification::centred);
    signUpLink.onStateChange = [this] { followHover (signUpLink); };
    signUpLink.setTooltip ("Create your Talvoren Sounds account in your browser");
}

SignInPanel::~SignInPanel()
{
    // The password leaves no copy behind in the field's undo history.
    passwordEditor.clear();
    emailEditor.setLookAndFeel (nullptr);
    passwordEditor.setLookAndFeel (nullptr);
}

void SignInPanel::cancel()
{
    // Nothing changes here: the panel stays open until its owner removes it.
    if (onResult)
        onResult (false, {}, {});
}

void SignInPanel::submit()
{
    // Stops a second attempt, such as Return pressed twice, while an answer is still pending.
    if (busy)
        return;

    // Only the e-mail is trimmed; the password goes on exactly as typed, spaces included.
    const auto email = emailEditor.getText().trim();
    const auto password = passwordEditor.getText();

    if (email.isEmpty() || password.isEmpty())
    {
        // This also clears the message line, so the hint must be set after it.
        setBusy (false);
        messageLabel.setText ("Enter your email and password to sign in.", juce::dontSendNotification);
        passwordEditor.grabKeyboardFocus();
        return;
    }

    // Set before the callback, so that if the owner answers at once with showError, that call
    // re-enables the fields and its text is not overwritten by this one.
    setBusy (true);

    if (onResult)
        onResult (true, email, password);
}

void SignInPanel::setBusy (bool shouldBeBusy)
{
    busy = shouldBeBusy;
    emailEditor.setEnabled (! busy);
    passwordEditor.setEnabled (! busy);
    submitButton.setEnabled (! busy);
    submitButton.setButtonText (busy ? "Signing in..." : "Sign In");
    // Going idle empties the message, which is why callers set their own text after setBusy
    // (false).
    messageLabel.setText (busy ? "Checking your details..." : "", juce::dontSendNotification);
}

void SignInPanel::showError (const juce::String& text)
{
    setBusy (false);
    messageLabel.setText (text, juce::dontSendNotification);
    passwordEditor.grabKeyboardFocus();
}

bool SignInPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Escape with Shift, Ctrl or Alt is not handled; returning false passes the key on.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()))
    {
        cancel();
        return true;
    }

    return false;
}

juce::Point<int> SignInPanel::cardOrigin() const noexcept
{
    // Integer division puts the odd pixel after the card: for a width of 901, x is (901 - 460) / 2
    // = 220, leaving 221 pixels to its right.
    return { (getWidth() - cardWidth) / 2, (getHeight() - cardHeight) / 2 };
}

void SignInPanel::resized()
{
    const auto origin = cardOrigin();
    // a and c are the card's left and top; x0 is a 30-pixel inner margin, and 30 + 400 + 30 fills
    // the 460-pixel width.
    const auto a = origin.x, c = origin.y, x0 = a + 30;

    closeButton.setBounds (a + 428, c + 6, 24, 24);
    titleLabel.setBounds (x0, c + 24, 400, 34);
    hintLabel.setBounds (x0, c + 58, 400, 28);
    emailLabel.setBounds (x0, c + 96, 400, 18);
    emailEditor.setBounds (x0, c + 114, 400, 42);
    passwordLabel.setBounds (x0, c + 168, 400, 18);
    passwordEditor.setBounds (x0, c + 186, 400, 42);
    // The two buttons span 108 to 352 with a 12-pixel gap, leaving 108 pixels on each side of the
    // card.
    submitButton.setBounds (a + 108, c + 250, 132, 44);
    cancelButton.setBounds (a + 252, c + 250, 100, 44);
    messageLabel.setBounds (x0, c + 302, 400, 28);
    signUpLink.setBounds (x0, c + 330, 400, 28);
}

void SignInPanel::paint (juce::Graphics& g)
{
    // Dims the whole panel, not only the card area.
    g.fillAll (ThemeColours::black.withAlpha ((juce::uint8) 0xb8));

    const auto origin = cardOrigin();
    const juce::Rectangle<int> card (origin.x, origin.y, cardWidth, cardHeight);
    juce::DropShadow (ThemeColours::black.withAlpha ((juce::uint8) 0x8c), 24, {}).drawForRectangle (g, card);

    g.setColour (ThemeColours::panel);
    g.fillRoundedRectangle (card.toFloat(), 18.0f);
    g.setColour (ThemeColours::white.withAlpha ((juce::uint8) 0x29));
    // Moved in by half a pixel and shrunk by one, so the one-pixel line falls on whole pixels
    // inside the card.
    g.drawRoundedRectangle ((float) origin.x + 0.5f, (float) origin.y + 0.5f, 459.0f, 393.0f, 18.0f, 1.0f);
}

} // namespace talvoren

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "ui/lookandfeel/TalvorenLookAndFeel.h"

namespace talvoren
{

/** The sign-in overlay: a card with e-mail and password over the dimmed window. It never closes
    itself: it answers its owner with true, the trimmed e-mail and the password as typed, or with
    false (Cancel, the close cross, Escape), and the owner decides. */
class SignInPanel : public juce::Component
{
public:
    using ResultCallback = std::function<void (bool submitted, const juce::String& email, const juce::String& password)>;

    explicit SignInPanel (ResultCallback onResult);
    ~SignInPanel() override;

    /** Checks the fields and answers with true when both are filled. */
    void submit();
    void setBusy (bool shouldBeBusy);
    void showError (const juce::String& text);

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    /** The card's top-left corner: centred, the odd spare pixel right of and below it. */
    juce::Point<int> cardOrigin() const noexcept;

    juce::Label titleLabel, hintLabel, emailLabel, passwordLabel, messageLabel;
    bool busy = false;
    TalvorenLookAndFeel lookAndFeel { false };
    juce::TextEditor emailEditor, passwordEditor;
    juce::TextButton submitButton, cancelButton, closeButton;
    juce::HyperlinkButton signUpLink;
    ResultCallback onResult;

private:
    void cancel();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignInPanel)
};

} // namespace talvoren

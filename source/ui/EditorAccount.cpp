// The account: the sign-in panel and its answer, signing out, and the e-mail and credits in the
// header. The window is signed in exactly while its client holds a token.

#include "TessunAudioProcessorEditor.h"

#include "catalogue/CredentialStore.h"
#include "jobs/BackgroundJob.h"
#include "ui/StoredTokenCalls.h"
#include "ui/widgets/SignInPanel.h"

namespace talvoren
{

void TessunAudioProcessorEditor::signInClicked()
{
    if (catalogueClient.isSignedIn())
        signOut();
    else
        showSignIn();
}

void TessunAudioProcessorEditor::showSignIn()
{
    if (signInPanel != nullptr)
        return;

    const juce::Component::SafePointer<TessunAudioProcessorEditor> safeThis (this);

    signInPanel = std::make_unique<SignInPanel> ([safeThis] (bool submitted, const juce::String& email, const juce::String& password)
    {
        auto* editor = safeThis.getComponent();

        if (editor == nullptr)
            return;

        if (submitted)
        {
            editor->beginAuthentication (email, password);
            return;
        }

        // Hidden at once, and the password goes with it; the panel itself is destroyed from a
        // message, since this runs inside one of its handlers.
        if (editor->signInPanel != nullptr)
        {
            editor->signInPanel->passwordEditor.clear();
            editor->signInPanel->setVisible (false);
        }

        juce::MessageManager::callAsync ([safeThis]
        {
            if (auto* alive = safeThis.getComponent())
                alive->signInPanel = nullptr;
        });
    });

    addAndMakeVisible (*signInPanel);
    signInPanel->setBounds (getLocalBounds());
    signInPanel->toFront (true);
    signInPanel->grabKeyboardFocus();
}

void TessunAudioProcessorEditor::beginAuthentication (const juce::String& email, const juce::String& password)
{
    showStatus ("Signing in...");

    const juce::Component::SafePointer<SignInPanel> panel (signInPanel.get());

    runBackgroundJob (*this,
                      [client = catalogueClient, email, secret = juce::String (password)]() mutable
                      {
                          auto result = client.signIn (email, secret);
                          secret.clear();   // kept no longer than the request needs it
                          return result;
                      },
                      [panel] (TessunAudioProcessorEditor& editor, SignInResult result)
                      {
                          // A cancelled panel is hidden at once, so a late answer changes nothing.
                          if (panel.getComponent() == nullptr || ! panel->isVisible())
                              return;

                          editor.finishAuthentication (result);
                      });
}

void TessunAudioProcessorEditor::finishAuthentication (const SignInResult& result)
{
    if (! result.ok)
    {
        signInPanel->showError (result.error);
        showStatus (result.error);
        return;
    }

    catalogueClient.setToken (result.token);
    sessionId = juce::Uuid().toString();
    activitySequence = 0;
    reportActivity ("login");

    // The store may be slow to answer; its calls keep their order across every window of the
    // process (a sign-out's delete comes after, and so does the next window's read).
    storedTokenCalls().add ([token = result.token] { storeToken (token); });

    signInPanel = nullptr;
    signInButton.setButtonText ("Sign Out");

    ++accountGeneration;
    restartSearchForAccountChange();
    refreshAccount();
    showStatus ("Signed in securely.");
    beginSearch (1);
}

void TessunAudioProcessorEditor::restartSearchForAccountChange()
{
    // The running search's answer is for the other account: drop it and start afresh.
    searchGeneration.fetch_add (1);
    searchInFlight = false;
    pendingPage = 0;
    setResults ({});
}

void TessunAudioProcessorEditor::signOut()
{
    // Still under the old token, so the report goes out.
    reportActivity ("logout");

    ++accountGeneration;
    restartSearchForAccountChange();

    accountLabel.setText ({}, juce::dontSendNotification);
    accountLabel.setTooltip ({});
    accountEmail.clear();
    accountCredits = -1;

    catalogueClient.clearToken();
    storedTokenCalls().add ([] { deleteStoredToken(); });

    signInButton.setButtonText ("Sign In");
    showStatus ("Signed out.");
    beginSearch (1);
}

void TessunAudioProcessorEditor::refreshAccount()
{
    if (! catalogueClient.isSignedIn())
        return;

    runBackgroundJob (*this,
                      [client = catalogueClient] { return client.fetchAccount(); },
                      [generation = accountGeneration] (TessunAudioProcessorEditor& editor, AccountInfo info)
                      {
                          editor.applyAccountInfo (generation, info);
                      });
}

void TessunAudioProcessorEditor::applyAccountInfo (juce::int64 generation, const AccountInfo& info)
{
    if (generation != accountGeneration)
        return;

    if (info.ok)
    {
        accountEmail = info.email;
        accountCredits = info.credits;

        // The layout picks the long or the short form; the tooltip always holds the long one.
        resized();
        accountLabel.setTooltip (info.email + "  |  " + juce::String (info.credits) + " credits");
        return;
    }

    const juce::String text = isNoAnswerOrServerFailure (info.status) ? catalogueTexts::unableToConnect
                                                                      : "Account unavailable - please sign in again";
    accountLabel.setText (text, juce::dontSendNotification);
    accountLabel.setTooltip (text);
}

} // namespace talvoren

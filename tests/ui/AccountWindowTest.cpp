// The window's account: the sign-in panel against the local service, the stored token across
// windows, signing out, and the e-mail and credits in the header.

#include "AccountTestSupport.h"

namespace talvoren
{
using namespace testsupport;

namespace
{
constexpr const char* notAcceptedText = "Email or password was not accepted. Please try again.";
constexpr const char* enterBothText = "Enter your email and password to sign in.";

/** The window on the desktop with the keyboard focus, for the tests of focus and key routing. */
void putOnDesktopWithFocus (TessunAudioProcessorEditor& window)
{
    window.addToDesktop (0);
    window.setTopLeftPosition (40, 40);
    window.setVisible (true);
    window.toFront (true);

    ASSERT_TRUE (pumpUntil ([&window]
    {
        auto* peer = window.getPeer();

        if (peer == nullptr)
            return false;

        peer->grabFocus();
        return peer->isFocused();
    }, 10000)) << "the window manager never gave the test window the focus";
}

/** A key as the window receives it from the system: the focused component first, then its parents. */
bool pressKey (TessunAudioProcessorEditor& window, const juce::KeyPress& key)
{
    return window.getPeer()->handleKeyPress (key);
}

/** The status line right after an account change, which also starts a search: `text`, unless the
    search's loading text has replaced it already. That text comes half a second after the search
    began, which a busy machine can pass within one turn of the message loop; before then it
    would be a fault. `sinceMs` is the time before the change was asked for. */
void expectAccountStatus (EditorTestAccess window, const juce::String& text, double sinceMs)
{
    const auto status = window.statusLabel().getText();

    if (status == "Searching Talvoren Sounds..." && juce::Time::getMillisecondCounterHiRes() - sinceMs >= 500.0)
        return;

    EXPECT_EQ (status, text);
}
} // namespace

class SignInWindowTest : public EditorTest
{
protected:
    SignInPanel& openPanel()
    {
        auto window = access();
        window.showSignIn();
        EXPECT_NE (window.signInPanel(), nullptr);
        return *window.signInPanel();
    }

    /** Presses "Sign In" and waits until the answer has been applied. */
    void submitAndWait (SignInPanel& panel)
    {
        auto window = access();
        panel.submitButton.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return requestCount (signInPath) > 0 && (window.signInPanel() == nullptr || ! window.signInPanel()->busy); }));
        ASSERT_TRUE (waitForBackgroundJobs());
    }
};

// Each answer of the service gives its text in the panel and in the status line; a failure
// leaves the panel open with the fields as typed, ready for another try, and signs nobody in.
TEST_F (SignInWindowTest, EachAnswerShowsItsTextInThePanelAndTheStatusLine)
{
    openWindow();
    auto window = access();
    auto& panel = openPanel();

    struct Case
    {
        const char* name;
        const char* fault;      // on the sign-in path; empty for the service's own answer
        const char* password;
        const char* text;
    };

    const Case failures[] = {
        { "wrong password (401)", "", "not-the-password", notAcceptedText },
        { "400", R"({"path": "/api-token-auth/", "status": 400})", demoPassword, notAcceptedText },
        { "429", R"({"path": "/api-token-auth/", "status": 429})", demoPassword,
          "Too many attempts. Please wait a moment and try again." },
        { "server error (503)", R"({"path": "/api-token-auth/", "status": 503})", demoPassword, connectionText },
        { "service down (connection dropped)", R"({"path": "/api-token-auth/", "body": "drop"})", demoPassword, connectionText },
    };

    for (const auto& failure : failures)
    {
        SCOPED_TRACE (failure.name);
        ASSERT_TRUE (service->clearFaults());
        service->control ("POST", "/__test/requests/clear", juce::JSON::parse ("{}"));

        if (juce::String (failure.fault).isNotEmpty())
            ASSERT_TRUE (service->setFault (faultJson (failure.fault)));

        typeIntoSignInPanel (panel, demoEmail, failure.password);
        submitAndWait (panel);

        ASSERT_EQ (window.signInPanel().get(), &panel) << "a failed sign-in closed the panel";
        EXPECT_TRUE (panel.isVisible());
        EXPECT_EQ (panel.messageLabel.getText(), failure.text);
        EXPECT_EQ (window.statusLabel().getText(), failure.text);
        EXPECT_EQ (panel.submitButton.getButtonText(), "Sign In");
        EXPECT_TRUE (panel.submitButton.isEnabled() && panel.emailEditor.isEnabled() && panel.passwordEditor.isEnabled());
        EXPECT_EQ (panel.emailEditor.getText(), demoEmail) << "the fields keep what was typed";
        EXPECT_EQ (panel.passwordEditor.getText(), failure.password);
        EXPECT_FALSE (window.catalogueClient().isSignedIn());
        EXPECT_EQ (window.signInButton().getButtonText(), "Sign In");
        EXPECT_TRUE (loadStoredToken().isEmpty());
    }

    SCOPED_TRACE ("the right password");
    ASSERT_TRUE (service->clearFaults());
    const auto searchesBefore = requestCount ("/api/v1/samples/search/");
    typeIntoSignInPanel (panel, demoEmail, demoPassword);
    submitAndWait (panel);
    ASSERT_TRUE (pumpUntil ([&] { return window.accountCredits() >= 0 && ! window.searchInFlight(); }));

    EXPECT_EQ (window.signInPanel(), nullptr);
    EXPECT_TRUE (window.catalogueClient().isSignedIn());
    EXPECT_EQ (window.signInButton().getButtonText(), "Sign Out");
    EXPECT_EQ (loadStoredToken(), clientToken (window)) << "the token the service gave is the one stored";
    EXPECT_EQ (window.accountEmail(), demoEmail);
    EXPECT_EQ (window.accountCredits(), 100);
    EXPECT_EQ (window.accountLabel().getTooltip(), "demo@talvoren.test  |  100 credits");
    EXPECT_EQ (requestCount ("/api/v1/samples/search/"), searchesBefore + 1) << "page 1 is searched again for the account";
    EXPECT_EQ (window.currentPage(), 1);
}

// The status line reads "Signed in securely." until the search that follows replaces it.
TEST_F (SignInWindowTest, ASuccessfulSignInSaysSoBeforeTheSearchAnswers)
{
    openWindow();
    auto window = access();
    ASSERT_TRUE (service->holdRequests ("/api/v1/samples/search/"));
    auto& panel = openPanel();
    typeIntoSignInPanel (panel, demoEmail, demoPassword);
    const auto clicked = juce::Time::getMillisecondCounterHiRes();
    panel.submitButton.triggerClick();

    ASSERT_TRUE (pumpUntil ([&] { return window.signInPanel() == nullptr; }));
    expectAccountStatus (window, "Signed in securely.", clicked);
    EXPECT_TRUE (window.resultRows().empty()) << "the list of the other account is emptied";
    EXPECT_TRUE (window.searchInFlight());
    ASSERT_TRUE (service->releaseHeld ("/api/v1/samples/search/"));
}

// Nothing goes out while the e-mail (after trimming) or the password is empty.
TEST_F (SignInWindowTest, EmptyOrBlankFieldsAskForBothAndSendNothing)
{
    openWindow();
    auto window = access();
    auto& panel = openPanel();
    const auto statusBefore = window.statusLabel().getText();

    const std::pair<const char*, const char*> inputs[] = {
        { "", "" }, { "", demoPassword }, { "   ", demoPassword }, { " \t ", demoPassword }, { demoEmail, "" },
    };

    for (const auto& [email, password] : inputs)
    {
        SCOPED_TRACE ("e-mail \"" + juce::String (email) + "\", password \"" + juce::String (password) + "\"");
        panel.messageLabel.setText ({}, juce::dontSendNotification);
        typeIntoSignInPanel (panel, email, password);
        panel.submitButton.triggerClick();
        pumpUntil ([&] { return panel.messageLabel.getText().isNotEmpty(); });

        EXPECT_EQ (panel.messageLabel.getText(), enterBothText);
        EXPECT_FALSE (panel.busy);
        EXPECT_EQ (panel.submitButton.getButtonText(), "Sign In");
        EXPECT_TRUE (panel.isVisible());
    }

    ASSERT_TRUE (waitForBackgroundJobs());
    EXPECT_EQ (requestCount (signInPath), 0);
    EXPECT_EQ (window.statusLabel().getText(), statusBefore);
}

// The e-mail goes out trimmed and the password exactly as typed, spaces included; while the
// request runs the panel is busy, and a second press sends nothing more.
TEST_F (SignInWindowTest, SendsTheTrimmedEmailAndThePasswordAsTypedOnce)
{
    setAccount (*service, "spaced@talvoren.test", "  two words  ", 12, "spaced-token");
    openWindow();
    auto window = access();
    ASSERT_TRUE (service->holdRequests (signInPath));

    auto& panel = openPanel();
    typeIntoSignInPanel (panel, " \t spaced@talvoren.test  ", "  two words  ");
    panel.submitButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return panel.busy; }));

    EXPECT_EQ (panel.submitButton.getButtonText(), "Signing in...");
    EXPECT_EQ (panel.messageLabel.getText(), "Checking your details...");
    EXPECT_EQ (window.statusLabel().getText(), "Signing in...");
    EXPECT_FALSE (panel.submitButton.isEnabled());
    EXPECT_FALSE (panel.emailEditor.isEnabled());
    EXPECT_FALSE (panel.passwordEditor.isEnabled());
    EXPECT_TRUE (panel.cancelButton.isEnabled());
    EXPECT_TRUE (panel.closeButton.isEnabled());

    panel.submit();                       // a second press while busy
    panel.passwordEditor.onReturnKey();   // and Return in the password field
    ASSERT_TRUE (service->releaseHeld (signInPath));

    ASSERT_TRUE (pumpUntil ([&] { return window.signInPanel() == nullptr; }));
    ASSERT_TRUE (waitForBackgroundJobs());

    const auto sent = requestsOf (*service, signInPath, "POST");
    ASSERT_EQ (sent.size(), 1) << "one sign-in request for one submission";
    EXPECT_EQ (formValue (sent[0], "username"), "spaced@talvoren.test");
    EXPECT_EQ (formValue (sent[0], "password"), "  two words  ");
    EXPECT_EQ (clientToken (window), "spaced-token");
    EXPECT_EQ (window.accountCredits(), 12);
}

// Return in the e-mail field only moves the focus on; Return in the password field submits.
TEST_F (SignInWindowTest, ReturnMovesFromTheEmailFieldAndSubmitsFromThePasswordFieldWithFocusOnWindow)
{
    openWindow();
    putOnDesktopWithFocus (*editor);
    auto window = access();
    auto& panel = openPanel();
    typeIntoSignInPanel (panel, demoEmail, demoPassword);

    panel.emailEditor.grabKeyboardFocus();
    ASSERT_TRUE (panel.emailEditor.hasKeyboardFocus (false));
    EXPECT_TRUE (pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey)));
    pumpFor (50);

    EXPECT_TRUE (panel.passwordEditor.hasKeyboardFocus (false));
    EXPECT_FALSE (panel.busy);
    EXPECT_EQ (requestCount (signInPath), 0);

    EXPECT_TRUE (pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (pumpUntil ([&] { return window.signInPanel() == nullptr; }));
    EXPECT_EQ (requestCount (signInPath), 1);
    EXPECT_TRUE (window.catalogueClient().isSignedIn());
}

// Right after opening the panel holds the focus, so Escape closes it at once; with a modifier it
// does not, and in a text field the field takes Escape.
TEST_F (SignInWindowTest, EscapeClosesThePanelOnlyWithoutModifiersAndOutsideTheFieldsWithFocusOnWindow)
{
    openWindow();
    putOnDesktopWithFocus (*editor);
    auto window = access();
    auto& panel = openPanel();
    ASSERT_TRUE (panel.hasKeyboardFocus (false)) << "the panel itself takes the focus when it opens";
    EXPECT_FALSE (panel.emailEditor.hasKeyboardFocus (false));
    EXPECT_FALSE (panel.passwordEditor.hasKeyboardFocus (false));

    const std::pair<const char*, juce::ModifierKeys> modified[] = {
        { "shift", juce::ModifierKeys::shiftModifier },
        { "ctrl", juce::ModifierKeys::ctrlModifier },
        { "alt", juce::ModifierKeys::altModifier },
    };

    for (const auto& [name, modifier] : modified)
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, modifier, 0)));
        pressKey (*editor, juce::KeyPress (juce::KeyPress::escapeKey, modifier, 0));
        pumpFor (50);
        ASSERT_EQ (window.signInPanel().get(), &panel);
        EXPECT_TRUE (panel.isVisible());
    }

    for (auto* field : { &panel.emailEditor, &panel.passwordEditor })
    {
        SCOPED_TRACE (field == &panel.emailEditor ? "e-mail field" : "password field");
        field->grabKeyboardFocus();
        ASSERT_TRUE (field->hasKeyboardFocus (false));
        EXPECT_TRUE (pressKey (*editor, juce::KeyPress (juce::KeyPress::escapeKey)));
        pumpFor (50);
        ASSERT_EQ (window.signInPanel().get(), &panel);
        EXPECT_TRUE (panel.isVisible());
    }

    panel.grabKeyboardFocus();
    ASSERT_TRUE (panel.hasKeyboardFocus (false));
    EXPECT_TRUE (pressKey (*editor, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel.isVisible()) << "hidden at once";
    ASSERT_TRUE (pumpUntil ([&] { return window.signInPanel() == nullptr; }));
    EXPECT_EQ (requestCount (signInPath), 0);
}

// Closing the panel while the request runs: the answer, a success, changes nothing when it
// arrives (no token, no stored entry, no "login" report), and the password is gone at once.
TEST_F (SignInWindowTest, ClosingWhileSigningInDropsTheLateSuccess)
{
    openWindow();
    auto window = access();

    const std::pair<const char*, std::function<void (SignInPanel&)>> ways[] = {
        { "Cancel", [] (SignInPanel& panel) { panel.cancelButton.triggerClick(); } },
        { "close cross", [] (SignInPanel& panel) { panel.closeButton.triggerClick(); } },
        { "Escape", [] (SignInPanel& panel) { EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); } },
    };

    for (const auto& [name, close] : ways)
    {
        SCOPED_TRACE (name);
        service->control ("POST", "/__test/requests/clear", juce::JSON::parse ("{}"));
        ASSERT_TRUE (service->holdRequests (signInPath));

        auto& panel = openPanel();
        typeIntoSignInPanel (panel, demoEmail, demoPassword);
        panel.submitButton.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return panel.busy; }));
        ASSERT_EQ (window.statusLabel().getText(), "Signing in...");

        const juce::Component::SafePointer<SignInPanel> closing (&panel);
        close (panel);
        ASSERT_TRUE (pumpUntil ([&] { return closing == nullptr || ! closing->isVisible(); }));

        if (closing != nullptr)
            EXPECT_TRUE (closing->passwordEditor.isEmpty()) << "the password stays in a closed panel";

        ASSERT_TRUE (pumpUntil ([&] { return window.signInPanel() == nullptr; }));
        ASSERT_TRUE (service->releaseHeld (signInPath));   // the success comes only now
        ASSERT_TRUE (waitForBackgroundJobs());

        const auto sent = requestsOf (*service, signInPath, "POST");
        ASSERT_EQ (sent.size(), 1);
        EXPECT_EQ ((int) sent[0]["status"], 200) << "the service did sign the user in";
        EXPECT_FALSE (window.catalogueClient().isSignedIn());
        EXPECT_TRUE (loadStoredToken().isEmpty());
        EXPECT_EQ (window.signInButton().getButtonText(), "Sign In");
        EXPECT_EQ (window.statusLabel().getText(), "Signing in...") << "the late answer changes no text";
        EXPECT_TRUE (window.accountLabel().getText().isEmpty());
        EXPECT_EQ (requestCount (accountPath), 0);
        EXPECT_FALSE (activityEvents (*service).contains ("login"));
        EXPECT_EQ (window.accountGeneration(), 0);
    }
}

// The token is kept in the secret store: a second window of the same processor opens signed in
// with it; signing out removes it, and the next window opens signed out.
TEST_F (SignInWindowTest, TheTokenOutlivesTheWindowUntilSignOut)
{
    setAccount (*service, demoEmail, demoPassword, 100, "kept-token");
    openWindow();
    {
        auto window = access();
        auto& panel = openPanel();
        typeIntoSignInPanel (panel, demoEmail, demoPassword);
        submitAndWait (panel);
        ASSERT_EQ (clientToken (window), "kept-token");
        EXPECT_EQ (loadStoredToken(), "kept-token");
    }

    closeWindow();
    service->control ("POST", "/__test/requests/clear", juce::JSON::parse ("{}"));
    openWindow();
    auto window = access();
    EXPECT_EQ (window.signInButton().getButtonText(), "Sign Out");
    EXPECT_EQ (clientToken (window), "kept-token");
    ASSERT_TRUE (pumpUntil ([&] { return window.accountCredits() >= 0; }));
    EXPECT_EQ (window.accountCredits(), 100);
    EXPECT_EQ (LocalService::pairValues (requests (accountPath)[0]["headers"], "Authorization")[0], "Token kept-token");

    ASSERT_TRUE (waitForBackgroundJobs());
    const auto accountRequests = requestCount (accountPath);
    const auto clicked = juce::Time::getMillisecondCounterHiRes();
    window.signInButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! window.catalogueClient().isSignedIn(); }));

    expectAccountStatus (window, "Signed out.", clicked);
    EXPECT_TRUE (loadStoredToken().isEmpty());
    EXPECT_EQ (window.signInButton().getButtonText(), "Sign In");
    EXPECT_TRUE (window.accountLabel().getText().isEmpty());
    EXPECT_TRUE (window.accountLabel().getTooltip().isEmpty());
    EXPECT_TRUE (window.accountEmail().isEmpty());
    EXPECT_EQ (window.accountCredits(), -1);
    EXPECT_EQ (window.signInPanel(), nullptr) << "signing out opens no panel";

    window.refreshAccount();   // asks nothing while signed out
    ASSERT_TRUE (waitForBackgroundJobs());
    EXPECT_EQ (requestCount (accountPath), accountRequests);

    closeWindow();
    openWindow();
    EXPECT_EQ (access().signInButton().getButtonText(), "Sign In");
    EXPECT_FALSE (access().catalogueClient().isSignedIn());
}

// The password goes to the service and nowhere else, and the token only into the secret store:
// no file of the user's home and not the plug-in's saved state holds either.
TEST_F (SignInWindowTest, NeitherThePasswordNorTheTokenIsWrittenAnywhereElse)
{
    const juce::String password = "unmistakable-password-5813";
    const juce::String token = "unmistakable-token-9921";
    setAccount (*service, "private@talvoren.test", password, 7, token);
    openWindow();
    auto window = access();
    auto& panel = openPanel();
    typeIntoSignInPanel (panel, "private@talvoren.test", password);
    submitAndWait (panel);
    ASSERT_EQ (clientToken (window), token);
    ASSERT_EQ (loadStoredToken(), token);

    closeWindow();
    ASSERT_TRUE (waitForBackgroundJobs());

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    const auto stateText = state.toString();
    EXPECT_FALSE (stateText.contains (password));
    EXPECT_FALSE (stateText.contains (token));

    for (const auto& file : filesBelow (home->folder()))
    {
        SCOPED_TRACE (file.getFullPathName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const auto text = bytes.toString();
        EXPECT_FALSE (text.contains (password));
        EXPECT_FALSE (text.contains (token));
    }
}

// The panel lies over the whole window and takes its clicks; its card is centred with integer
// halves, the odd pixel right of and below it. A second call keeps the open panel.
TEST_F (SignInWindowTest, ThePanelCoversTheWindowWithItsCardCentred)
{
    openWindow();
    editor->setVisible (true);   // as a host shows it, for the hit tests below
    auto window = access();
    auto& panel = openPanel();
    window.showSignIn();
    EXPECT_EQ (window.signInPanel().get(), &panel);
    for (auto* child : editor->getChildren())
        if (child != &panel && ! child->isAlwaysOnTop())
            EXPECT_LT (editor->getIndexOfChildComponent (child), editor->getIndexOfChildComponent (&panel))
                << child->getName() << " lies over the panel";

    const std::tuple<int, int, juce::Point<int>> sizes[] = {
        { 560, 620, { 50, 113 } }, { 561, 621, { 50, 113 } }, { 980, 720, { 260, 163 } }, { 1400, 1000, { 470, 303 } },
    };

    for (const auto& [width, height, card] : sizes)
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        editor->setSize (width, height);
        EXPECT_EQ (panel.getBounds(), editor->getLocalBounds());
        EXPECT_EQ (panel.cardOrigin(), card);
        EXPECT_EQ (panel.closeButton.getBounds(), juce::Rectangle<int> (card.x + 428, card.y + 6, 24, 24));
        EXPECT_EQ (panel.submitButton.getBounds(), juce::Rectangle<int> (card.x + 108, card.y + 250, 132, 44));
        EXPECT_EQ (panel.cancelButton.getBounds(), juce::Rectangle<int> (card.x + 252, card.y + 250, 100, 44));
        EXPECT_EQ (panel.signUpLink.getBounds(), juce::Rectangle<int> (card.x + 30, card.y + 330, 400, 28));

        // A point over the result list, outside the card, reaches the panel and not the rows.
        const juce::Point<int> overList (20, height / 2);
        EXPECT_EQ (editor->getComponentAt (overList), &panel);
    }

    EXPECT_EQ (panel.hintLabel.getText(), "Use the same account as 127.0.0.1.");
    EXPECT_EQ (panel.signUpLink.getURL().toString (false), service->origin() + "/accounts/signup/");
    EXPECT_EQ (panel.signUpLink.getTooltip(), "Create your Talvoren Sounds account in your browser");
}

//==================================================================================================

class AccountWindowTest : public EditorTest
{
protected:
    void signInAgain()
    {
        auto window = access();
        window.showSignIn();
        typeIntoSignInPanel (*window.signInPanel(), demoEmail, demoPassword);
        window.signInPanel()->submit();
        ASSERT_TRUE (pumpUntil ([&] { return window.signInPanel() == nullptr; }));
    }
};

// An account answer that was asked for before a sign-out (or before a second sign-in) is for
// another account: it must not reach the header. The late answer here is a failure, whose text
// would show plainly.
TEST_F (AccountWindowTest, AnAccountAnswerFromBeforeAnAccountChangeIsDropped)
{
    const std::pair<const char*, bool> changes[] = { { "sign-out", false }, { "sign-out and sign-in", true } };

    for (const auto& [name, signBackIn] : changes)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (service->reset());
        storeSignedInToken();
        // Held until the account has changed, and after a new sign-in until its own answer is in.
        ASSERT_TRUE (service->holdRequests (accountPath, faultJson (R"({"status": 503, "times": 1})")));
        openWindow (false);
        auto window = access();
        ASSERT_TRUE (pumpUntil ([&] { return requestCount (accountPath) == 1; }));

        window.signOut();

        if (signBackIn)
        {
            signInAgain();
            ASSERT_TRUE (pumpUntil ([&] { return window.accountCredits() == 100; }));
        }

        ASSERT_TRUE (service->releaseHeld (accountPath));

        ASSERT_TRUE (pumpUntil ([&] { return backgroundJobs::runningCount().load() == 0; }, 20000));
        ASSERT_TRUE (waitForBackgroundJobs());
        EXPECT_EQ ((int) requests (accountPath)[0]["status"], 503) << "the late answer did arrive";

        if (signBackIn)
        {
            EXPECT_EQ (window.accountCredits(), 100);
            EXPECT_EQ (window.accountLabel().getText(), "demo@talvoren.test  |  100 credits");
        }
        else
        {
            EXPECT_TRUE (window.accountLabel().getText().isEmpty()) << window.accountLabel().getText();
            EXPECT_TRUE (window.accountLabel().getTooltip().isEmpty());
            EXPECT_EQ (window.accountCredits(), -1);
        }

        closeWindow();
        ASSERT_TRUE (waitForBackgroundJobs());
        deleteStoredToken();
    }
}

// A failed account answer puts its text into the label and its tooltip and keeps the token; the
// next good answer shows the credits again.
TEST_F (AccountWindowTest, AccountFailuresShowTheirTextAndKeepTheSignIn)
{
    storeSignedInToken();

    const std::pair<const char*, const char*> failures[] = {
        { R"({"path": "/api/v1/account/", "status": 503})", connectionText },
        { R"({"path": "/api/v1/account/", "body": "drop"})", connectionText },
        { R"({"path": "/api/v1/account/", "status": 401})", "Account unavailable - please sign in again" },
        { R"({"path": "/api/v1/account/", "json": {"email": "demo@talvoren.test"}})", "Account unavailable - please sign in again" },
    };

    for (const auto& [fault, text] : failures)
    {
        SCOPED_TRACE (fault);
        ASSERT_TRUE (service->clearFaults());
        ASSERT_TRUE (service->setFault (faultJson (fault)));
        openWindow();
        auto window = access();
        ASSERT_TRUE (waitForBackgroundJobs());

        EXPECT_EQ (window.accountLabel().getText(), text);
        EXPECT_EQ (window.accountLabel().getTooltip(), text);
        EXPECT_EQ (window.accountCredits(), -1);
        EXPECT_TRUE (window.catalogueClient().isSignedIn());
        EXPECT_EQ (window.signInButton().getButtonText(), "Sign Out");

        // A layout pass while the credits are unknown leaves the failure text.
        editor->setSize (700, 700);
        EXPECT_EQ (window.accountLabel().getText(), text);

        ASSERT_TRUE (service->clearFaults());
        window.refreshAccount();
        ASSERT_TRUE (pumpUntil ([&] { return window.accountCredits() == 100; }));
        EXPECT_EQ (window.accountLabel().getText(), "100 credits") << "the short form in a narrow window";
        EXPECT_EQ (window.accountLabel().getTooltip(), "demo@talvoren.test  |  100 credits");
        closeWindow();
    }
}

} // namespace talvoren

// The window's work follows what the user sees: an editor the host builds and releases unshown
// reads no token and sends nothing; the session starts once, when the editor is first shown; its
// activity reports reach the service in the order they were made; a secret store that does not
// answer holds neither the opening nor sign-in nor sign-out; and the stored token's calls keep
// their order across the windows of the process.

#include "AccountTestSupport.h"

#include "ui/StoredTokenCalls.h"

#include <mutex>

namespace talvoren
{
using namespace testsupport;

namespace
{
constexpr const char* activityPath = "/api/v1/tessun/activity/";

/** The real store behind a stand-in that counts its calls. */
struct CountingStore
{
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>> (0);

    std::shared_ptr<const CredentialStoreStandIn> standIn() const
    {
        auto store = std::make_shared<CredentialStoreStandIn>();
        store->load = [c = calls] { ++*c; return readCredential (credentialTargetName()); };
        store->store = [c = calls] (const juce::String& token) { ++*c; return writeCredential (credentialTargetName(), token); };
        store->remove = [c = calls] { ++*c; return deleteCredential (credentialTargetName()); };
        return store;
    }
};

/** A store whose every call waits until the test lets it answer, as one behind an unlock prompt
    that nobody answers. It records each call, and whether it came on the message thread. */
struct UnansweredStore
{
    struct Log
    {
        std::mutex lock;
        juce::StringArray calls;
        int onMessageThread = 0;
        juce::WaitableEvent answer { true };   // stays signalled once the test lets the store answer
        juce::String token;
    };

    std::shared_ptr<Log> log = std::make_shared<Log>();

    std::shared_ptr<const CredentialStoreStandIn> standIn() const
    {
        const auto waitAndRecord = [l = log] (const juce::String& call)
        {
            {
                const std::lock_guard<std::mutex> hold (l->lock);
                l->calls.add (call);

                if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                    ++l->onMessageThread;
            }

            // Bounded, so that a window that waits for the store still lets the test end.
            l->answer.wait (20000);
        };

        auto store = std::make_shared<CredentialStoreStandIn>();
        store->load = [l = log, waitAndRecord] { waitAndRecord ("load"); return l->token; };
        store->store = [waitAndRecord] (const juce::String& token) { waitAndRecord ("store " + token); return true; };
        store->remove = [waitAndRecord] { waitAndRecord ("remove"); return true; };
        return store;
    }

    juce::StringArray calls() const
    {
        const std::lock_guard<std::mutex> hold (log->lock);
        return log->calls;
    }

    int callsOnMessageThread() const
    {
        const std::lock_guard<std::mutex> hold (log->lock);
        return log->onMessageThread;
    }
};
/** A store that holds its token in memory and answers at once, except that a delete waits until
    the test lets it end, as a secret store that is slow to delete. It records each call, and
    when a delete has ended. */
struct SlowDeleteStore
{
    struct State
    {
        std::mutex lock;
        juce::StringArray calls;
        juce::String token;
        juce::WaitableEvent deletesEnd { true };   // stays signalled once the test lets them end
    };

    std::shared_ptr<State> state = std::make_shared<State>();

    std::shared_ptr<const CredentialStoreStandIn> standIn() const
    {
        auto store = std::make_shared<CredentialStoreStandIn>();
        store->load = [s = state]
        {
            const std::lock_guard<std::mutex> hold (s->lock);
            s->calls.add ("load");
            return s->token;
        };
        store->store = [s = state] (const juce::String& token)
        {
            const std::lock_guard<std::mutex> hold (s->lock);
            s->calls.add ("store");
            s->token = token;
            return true;
        };
        store->remove = [s = state]
        {
            {
                const std::lock_guard<std::mutex> hold (s->lock);
                s->calls.add ("remove");
            }

            // Bounded, so that a window that waits for the store still lets the test end.
            s->deletesEnd.wait (20000);
            const std::lock_guard<std::mutex> hold (s->lock);
            s->calls.add ("removed");
            s->token.clear();
            return true;
        };
        return store;
    }

    juce::StringArray calls() const
    {
        const std::lock_guard<std::mutex> hold (state->lock);
        return state->calls;
    }
};
} // namespace

class WindowLifecycleTest : public EditorTest
{
protected:
    void TearDown() override
    {
        EditorTest::TearDown();
        useCredentialStoreStandIn (nullptr);
    }
};

// Hosts create and at once release a view to learn whether there is an editor. Such an editor,
// signed in by its stored token and with its timer running, never reads the store and sends
// nothing at all.
TEST_F (WindowLifecycleTest, AWindowReleasedUnshownReadsNoTokenAndSendsNoRequest)
{
    storeSignedInToken();
    const CountingStore store;
    useCredentialStoreStandIn (store.standIn());

    createUnshownWindow();
    EXPECT_FALSE (editor->isShowing());

    for (int i = 0; i < 3; ++i)
        access().tick();

    pumpFor (300);
    closeWindow();
    ASSERT_TRUE (waitForBackgroundJobs());

    EXPECT_EQ (store.calls->load(), 0) << "the stored token was read";
    EXPECT_EQ (service->requests().size(), 0) << juce::JSON::toString (service->requests());
    EXPECT_TRUE (activityEvents (*service).isEmpty());
}

// Shown, hidden, shown again and closed: one session, so the token is read once and the account
// and the first search are asked for once; "open" and then "closed" arrive in that order even
// when the service is slow to take "open".
TEST_F (WindowLifecycleTest, AShownWindowReportsOpenThenClosedInOrderOnce)
{
    storeSignedInToken();
    const CountingStore store;
    useCredentialStoreStandIn (store.standIn());
    // "open" is held until "closed" has been made.
    ASSERT_TRUE (service->holdRequests (activityPath, faultJson (R"({"times": 1})")));

    openWindow();
    EXPECT_EQ (clientToken (access()), demoToken);
    setHostWindowVisible (false);
    setHostWindowVisible (true);
    access().tick();
    closeWindow();
    ASSERT_TRUE (service->releaseHeld (activityPath));

    ASSERT_TRUE (pumpUntil ([this] { return activityLog (*service).size() >= 2; })) << "expected two reports";
    ASSERT_TRUE (waitForBackgroundJobs());

    const auto log = activityLog (*service);
    ASSERT_EQ (activityEvents (*service), juce::StringArray ("open", "closed"));
    EXPECT_EQ ((int) log[0]["report"]["sequence"], 1);
    EXPECT_EQ ((int) log[1]["report"]["sequence"], 2);
    EXPECT_EQ (requestsOf (*service, activityPath, "POST").size(), 2);
    EXPECT_EQ (requestsOf (*service, accountPath, "GET").size(), 1);
    EXPECT_EQ (requestsOf (*service, "/api/v1/samples/search/", "GET").size(), 1);
    EXPECT_EQ (store.calls->load(), 1) << "one read of the stored token";
}

class StoredTokenJobThreadedTest : public WindowLifecycleTest {};

// While the store keeps every call waiting, the window opens (signed out, its first search
// answered), a sign-in completes and a sign-out too; the calls reach the store later, in the
// order they were made, none of them on the message thread, and the token the late read finds
// does not sign the window in again after the sign-out.
TEST_F (StoredTokenJobThreadedTest, AStoreThatDoesNotAnswerHoldsNeitherOpeningNorSignInNorSignOut)
{
    storeSignedInToken();   // the account the sign-in uses
    const UnansweredStore store;
    store.log->token = demoToken;
    useCredentialStoreStandIn (store.standIn());

    createUnshownWindow();
    showWindow();
    ASSERT_TRUE (pumpUntil ([&] { return store.calls().contains ("load"); })) << "the stored token was never read";
    EXPECT_FALSE (access().windowOpened()) << "the window waits for the token it asked for";

    auto w = access();
    w.showSignIn();
    ASSERT_NE (w.signInPanel(), nullptr);
    typeIntoSignInPanel (*w.signInPanel(), demoEmail, demoPassword);
    w.signInPanel()->submitButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return w.signInPanel() == nullptr; })) << "the sign-in never completed";
    EXPECT_EQ (clientToken (w), demoToken);
    EXPECT_EQ (w.signInButton().getButtonText(), "Sign Out");

    w.signOut();
    EXPECT_TRUE (clientToken (w).isEmpty());
    EXPECT_EQ (w.signInButton().getButtonText(), "Sign In");
    EXPECT_EQ (store.calls(), juce::StringArray ("load")) << "the later calls wait for the first";

    store.log->answer.signal();
    ASSERT_TRUE (pumpUntil ([&] { return store.calls().size() == 3; }));
    ASSERT_TRUE (waitForBackgroundJobs());
    ASSERT_TRUE (pumpUntil ([&] { return w.windowOpened() && ! w.searchInFlight(); }));

    EXPECT_EQ (store.calls(), juce::StringArray ("load", juce::String ("store ") + demoToken, "remove"));
    EXPECT_EQ (store.callsOnMessageThread(), 0);
    EXPECT_TRUE (clientToken (w).isEmpty()) << "the sign-out stands";
    EXPECT_EQ (w.signInButton().getButtonText(), "Sign In");
}

// A sign-out whose delete the store is slow to make, then the window closed and another one
// opened: that window's read of the token waits for the delete, though an earlier window asked
// for it, so it opens signed out rather than with the token just signed out of.
TEST_F (StoredTokenJobThreadedTest, ANewWindowReadsTheTokenOnlyAfterAnEarlierWindowsSlowDelete)
{
    setDemoCredits (*service, 100);   // the service knows the stored token
    const SlowDeleteStore store;
    store.state->token = demoToken;
    useCredentialStoreStandIn (store.standIn());

    openWindow();
    ASSERT_EQ (clientToken (access()), demoToken);
    access().signOut();
    ASSERT_TRUE (pumpUntil ([&] { return store.calls().contains ("remove"); })) << "the sign-out never deleted the token";
    closeWindow();

    createUnshownWindow();
    showWindow();
    auto window = access();

    // The delete goes on until the new window's read has either been made or is waiting its turn.
    ASSERT_TRUE (pumpUntil ([&] { return store.calls().size() > 2 || storedTokenCalls().waitingTasks() > 0; }));
    store.state->deletesEnd.signal();
    ASSERT_TRUE (pumpUntil ([&] { return window.windowOpened(); })) << "the new window never finished opening";

    EXPECT_EQ (store.calls(), juce::StringArray ("load", "remove", "removed", "load")) << store.calls().joinIntoString (", ");
    EXPECT_TRUE (clientToken (window).isEmpty());
    EXPECT_EQ (window.signInButton().getButtonText(), "Sign In");
}

} // namespace talvoren

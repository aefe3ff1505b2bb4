// The window's activity reports as the local service receives them, and the update link that
// follows the service's release answers.

#include "AccountTestSupport.h"

namespace talvoren
{
using namespace testsupport;

namespace
{
constexpr const char* releasePath = "/api/v1/tessun/release/";
constexpr double fiveMinutesMs = 300000.0;
constexpr double oneHourMs = 3600000.0;

const juce::StringArray reportKeys { "session_id", "sequence", "event", "plugin_version",
                                     "plugin_format", "os_version", "architecture", "host" };

bool isSessionId (const juce::String& text)
{
    return text.length() == 32 && text.containsOnly ("0123456789abcdef");
}
} // namespace

class ActivityWindowTest : public EditorTest
{
protected:
    /** Waits until the service holds this many reports, then a little longer so that an extra
        one would show too. */
    juce::Array<juce::var> waitForReports (int count)
    {
        EXPECT_TRUE (pumpUntil ([&] { return activityLog (*service).size() >= count; })) << "expected " << count << " reports";
        EXPECT_TRUE (waitForBackgroundJobs());
        return activityLog (*service);
    }

    /** Lets the timer find the heartbeat deadline passed. */
    void passHeartbeatDeadline()
    {
        access().nextHeartbeatMs() = juce::Time::getMillisecondCounterHiRes() - 1.0;
        ASSERT_TRUE (pumpUntil ([this] { return access().nextHeartbeatMs() > juce::Time::getMillisecondCounterHiRes(); }))
            << "the timer never reached the deadline";
    }

    void signIn()
    {
        auto window = access();
        window.showSignIn();
        typeIntoSignInPanel (*window.signInPanel(), demoEmail, demoPassword);
        window.signInPanel()->submitButton.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return window.signInPanel() == nullptr; }));
    }

    static void expectReport (const juce::var& entry, const juce::String& event, int sequence, const juce::String& session)
    {
        SCOPED_TRACE (entry["body"].toString());
        const auto& report = entry["report"];
        EXPECT_EQ (report["event"].toString(), event);
        EXPECT_EQ ((int) report["sequence"], sequence);
        EXPECT_TRUE (report["sequence"].isInt() || report["sequence"].isInt64() || report["sequence"].isDouble()) << "a JSON number";
        EXPECT_EQ (report["session_id"].toString(), session);
        EXPECT_TRUE ((bool) entry["authorized"]);
        EXPECT_EQ (entry["account"].toString(), demoEmail);
    }
};

// Signed in from the start: "open" with sequence 1 under a fresh session; a heartbeat when the
// timer finds the five minutes passed, not before; "closed" when the window goes. Each report
// holds the eight keys in their order.
TEST_F (ActivityWindowTest, ASignedInWindowReportsOpenHeartbeatAndClosed)
{
    storeSignedInToken();
    const auto before = juce::Time::getMillisecondCounterHiRes();
    openWindow();
    const auto after = juce::Time::getMillisecondCounterHiRes();
    auto window = access();
    const auto session = window.sessionId();
    ASSERT_TRUE (isSessionId (session)) << session;

    auto log = waitForReports (1);
    ASSERT_EQ (log.size(), 1);
    expectReport (log[0], "open", 1, session);
    EXPECT_GE (window.nextHeartbeatMs(), before + fiveMinutesMs);
    EXPECT_LE (window.nextHeartbeatMs(), after + fiveMinutesMs);

    juce::StringArray keys;
    for (const auto& key : *log[0]["keys"].getArray())
        keys.add (key.toString());
    EXPECT_EQ (keys, reportKeys);

    const auto& open = log[0]["report"];
    EXPECT_EQ (open["plugin_version"].toString(), "0.1.1");
    EXPECT_EQ (open["plugin_format"].toString(), juce::AudioProcessor::getWrapperTypeDescription (processor->wrapperType));
    EXPECT_EQ (open["os_version"].toString(), "Unknown OS") << "the service knows only the Windows releases by name";
    EXPECT_EQ (open["architecture"].toString(), "x86_64");
    EXPECT_EQ (open["host"].toString(), juce::String (juce::PluginHostType().getHostDescription()));
    EXPECT_EQ (log[0]["content_type"].toString(), "application/json");

    // A deadline still ahead sends nothing.
    window.nextHeartbeatMs() = juce::Time::getMillisecondCounterHiRes() + 60000.0;
    pumpFor (200);
    ASSERT_TRUE (waitForBackgroundJobs());
    EXPECT_EQ (activityLog (*service).size(), 1);

    const auto tick = juce::Time::getMillisecondCounterHiRes();
    passHeartbeatDeadline();
    EXPECT_GE (window.nextHeartbeatMs(), tick + fiveMinutesMs);
    log = waitForReports (2);
    ASSERT_EQ (log.size(), 2) << "one heartbeat for one deadline";
    expectReport (log[1], "heartbeat", 2, session);

    closeWindow();
    log = waitForReports (3);
    ASSERT_EQ (log.size(), 3);
    expectReport (log[2], "closed", 3, session);
}

// Signed out, nothing is reported (the heartbeat deadline still moves on); a sign-in starts a
// new session with "login" 1, a sign-out reports "logout" with the next number of that session,
// and the next sign-in starts afresh.
TEST_F (ActivityWindowTest, ReportsGoOutOnlyWhileSignedInEachSignInAFreshSession)
{
    openWindow();
    auto window = access();
    const auto firstSession = window.sessionId();
    ASSERT_TRUE (isSessionId (firstSession));

    const auto tick = juce::Time::getMillisecondCounterHiRes();
    passHeartbeatDeadline();
    EXPECT_GE (window.nextHeartbeatMs(), tick + fiveMinutesMs);
    EXPECT_EQ (window.activitySequence(), 0);

    signIn();
    const auto loginSession = window.sessionId();
    EXPECT_NE (loginSession, firstSession);
    EXPECT_TRUE (isSessionId (loginSession));
    auto log = waitForReports (1);
    ASSERT_EQ (log.size(), 1) << "nothing before the sign-in";
    expectReport (log[0], "login", 1, loginSession);

    passHeartbeatDeadline();
    log = waitForReports (2);
    ASSERT_EQ (log.size(), 2);
    expectReport (log[1], "heartbeat", 2, loginSession);

    window.signInButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! window.catalogueClient().isSignedIn(); }));
    log = waitForReports (3);
    ASSERT_EQ (log.size(), 3);
    expectReport (log[2], "logout", 3, loginSession);
    EXPECT_EQ (window.sessionId(), loginSession) << "a sign-out keeps the session";

    passHeartbeatDeadline();
    ASSERT_TRUE (waitForBackgroundJobs());
    EXPECT_EQ (activityLog (*service).size(), 3) << "no heartbeat while signed out";

    signIn();
    const auto secondSession = window.sessionId();
    EXPECT_NE (secondSession, loginSession);
    log = waitForReports (4);
    ASSERT_EQ (log.size(), 4);
    expectReport (log[3], "login", 1, secondSession);

    closeWindow();
    log = waitForReports (5);
    ASSERT_EQ (log.size(), 5);
    expectReport (log[4], "closed", 2, secondSession);
}

// A window that opens and closes signed out reports nothing at all.
TEST_F (ActivityWindowTest, ASignedOutWindowReportsNothing)
{
    openWindow();
    passHeartbeatDeadline();
    closeWindow();
    ASSERT_TRUE (waitForBackgroundJobs());
    EXPECT_TRUE (activityLog (*service).isEmpty());
    EXPECT_EQ (requestCount ("/api/v1/tessun/activity/"), 0);
}

//==================================================================================================

class UpdateLinkWindowTest : public EditorTest
{
protected:
    /** Lets the timer find the hourly deadline passed and waits for the answer to be applied. The
        check sets the next deadline as it starts its job, so the wait is for that and the job:
        every look at the service's log is a request of its own, and this runs dozens of times. */
    void checkNow()
    {
        // The count after the last check holds until the next deadline passes.
        const auto asked = releaseChecks >= 0 ? releaseChecks : requestCount (releasePath);
        const auto tick = juce::Time::getMillisecondCounterHiRes();
        access().nextUpdateCheckMs() = tick - 1.0;
        ASSERT_TRUE (pumpUntil ([&] { return access().nextUpdateCheckMs() >= tick + oneHourMs; }));
        ASSERT_TRUE (waitForBackgroundJobs());
        releaseChecks = requestCount (releasePath);
        EXPECT_EQ (releaseChecks, asked + 1) << "one check for one deadline";
    }

    int releaseChecks = -1;

    void setRelease (const juce::String& json)
    {
        int status = 0;
        service->control ("POST", "/__test/release", juce::JSON::parse (json), &status);
        ASSERT_EQ (status, 200);
    }

    void setReleaseDownload (const juce::String& version, const juce::String& downloadUrl)
    {
        auto release = std::make_unique<juce::DynamicObject>();
        release->setProperty ("latest_version", version);
        release->setProperty ("message", "Tessun " + version);
        release->setProperty ("download_url", downloadUrl);
        setRelease (juce::JSON::toString (juce::var (release.release())));
    }

    /** The service's own host and port under https. */
    static juce::String secureOrigin() { return "https://127.0.0.1:" + juce::String (service->port()); }
};

// The link shows for a newer release with its message, address and tooltip; a failed or empty
// answer leaves it as it is; the same release hides it again. The check runs signed out too.
TEST_F (UpdateLinkWindowTest, TheLinkFollowsTheReleaseAnswers)
{
    openWindow();
    auto window = access();
    ASSERT_TRUE (waitForBackgroundJobs());
    auto& link = window.updateLink();
    EXPECT_FALSE (link.isVisible()) << "the service offers the running version at first";
    ASSERT_EQ (requestCount (releasePath), 1);
    EXPECT_EQ (requests (releasePath)[0]["query_string"].toString(), "current_version=0.1.1");

    const auto page = secureOrigin() + "/downloads/tessun/";
    setRelease (R"({"latest_version": "0.2.0", "message": "Tessun 0.2.0 adds pack previews", "download_url": ")" + page + "\"}");
    checkNow();
    EXPECT_TRUE (link.isVisible());
    EXPECT_EQ (link.getButtonText(), "Tessun 0.2.0 adds pack previews");
    EXPECT_EQ (link.getURL().toString (false), page);
    EXPECT_EQ (link.getTooltip(), "Talvoren Tessun 0.2.0 is available");
    EXPECT_EQ (link.getBounds(), juce::Rectangle<int> (22, 54, 230, 16)) << "laid out when shown";

    const char* missing[] = {
        R"({"path": "/api/v1/tessun/release/", "status": 404})",
        R"({"path": "/api/v1/tessun/release/", "body": "drop"})",
        R"({"path": "/api/v1/tessun/release/", "json": {"latest_version": "9.9.9"}})",
    };

    for (const auto* fault : missing)
    {
        SCOPED_TRACE (fault);
        ASSERT_TRUE (service->setFault (faultJson (fault)));
        checkNow();
        EXPECT_TRUE (link.isVisible());
        EXPECT_EQ (link.getButtonText(), "Tessun 0.2.0 adds pack previews");
        EXPECT_EQ (link.getURL().toString (false), page);
        EXPECT_EQ (link.getTooltip(), "Talvoren Tessun 0.2.0 is available");
    }

    ASSERT_TRUE (service->clearFaults());
    setRelease (R"({"latest_version": "0.1.1"})");
    checkNow();
    EXPECT_FALSE (link.isVisible()) << "the same release hides the link";
}

// Empty fields of a newer release fall back: the default text, the service's home page, and a
// tooltip with nothing between its two halves.
TEST_F (UpdateLinkWindowTest, EmptyReleaseFieldsFallBackToTheDefaults)
{
    openWindow();
    auto window = access();
    auto& link = window.updateLink();

    setRelease (R"({"latest_version": "0.2.0", "message": "Tessun 0.2.0", "download_url": "https://127.0.0.1:9/elsewhere/"})");
    checkNow();
    ASSERT_EQ (link.getButtonText(), "Tessun 0.2.0");

    setRelease (R"({"latest_version": "0.3.0", "message": "", "download_url": ""})");
    checkNow();
    EXPECT_TRUE (link.isVisible());
    EXPECT_EQ (link.getButtonText(), "New version available. Please Upgrade!");
    EXPECT_EQ (link.getURL().toString (false), service->origin());
    EXPECT_EQ (link.getTooltip(), "Talvoren Tessun 0.3.0 is available");

    ASSERT_TRUE (service->setFault (faultJson (
        R"({"path": "/api/v1/tessun/release/", "json": {"upgrade_available": true, "latest_version": "", "message": "", "download_url": ""}})")));
    checkNow();
    EXPECT_TRUE (link.isVisible());
    EXPECT_EQ (link.getTooltip(), "Talvoren Tessun  is available");
}

// A download address that is not plain https on the service's own host, or whose text a shell or
// the system's opener could take for more than an address, is never opened: the notice of the
// newer release still shows, and its link opens the service's home page instead.
TEST_F (UpdateLinkWindowTest, OnlyAPlainHttpsAddressOnTheServiceHostIsOpenedElseTheHomePage)
{
    openWindow();
    auto window = access();
    auto& link = window.updateLink();
    const auto own = secureOrigin();

    const juce::String hostile[] = {
        service->origin() + "/downloads/tessun/",
        own + "/$(touch tessun-marker)",
        own + "/`touch tessun-marker`",
        own + "/a\";touch tessun-marker;\"",
        own + "/it's",
        own + "/a\\b",
        own + "/a b",
        own + "/a\tb",
        own + "/a\nb",
        own + "/a" + juce::String::charToString ((juce::juce_wchar) 0x01) + "b",
        own + "/caf" + juce::String::charToString ((juce::juce_wchar) 0x00e9),
        "https://sounds.elsewhere.example/tessun/",
        "https://127.0.0.1.elsewhere.example/tessun/",
        "https://127.0.0.1@elsewhere.example/tessun/",
        "https://127.0.0.1:443@elsewhere.example/",
        "https:///elsewhere.example/",
        "file:///usr/bin/xterm",
        "\\\\elsewhere\\share\\setup.exe",
        "C:\\Windows\\System32\\calc.exe",
        "/usr/bin/xterm",
        "javascript:alert(1)",
    };

    for (const auto& address : hostile)
    {
        SCOPED_TRACE (address.toStdString());
        setReleaseDownload ("0.2.0", own + "/downloads/tessun/");
        checkNow();
        ASSERT_TRUE (link.isVisible());

        setReleaseDownload ("0.3.0", address);
        checkNow();
        EXPECT_TRUE (link.isVisible());
        EXPECT_EQ (link.getButtonText(), "Tessun 0.3.0");
        EXPECT_EQ (link.getTooltip(), "Talvoren Tessun 0.3.0 is available");
        EXPECT_EQ (link.getURL().toString (true), service->origin());
    }

    for (const auto& address : { own + "/downloads/tessun/?channel=stable", juce::String ("https://127.0.0.1/tessun/"),
                                 juce::String ("HTTPS://127.0.0.1:8443/tessun/0.3.0.exe") })
    {
        SCOPED_TRACE (address.toStdString());
        setReleaseDownload ("0.3.0", address);
        checkNow();
        EXPECT_TRUE (link.isVisible());
        EXPECT_EQ (link.getURL().toString (true), juce::URL (address).toString (true));
    }
}

} // namespace talvoren

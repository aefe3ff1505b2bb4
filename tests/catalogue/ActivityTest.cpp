/*
 * Tests CatalogueClient::postActivity, which sends a usage report and returns nothing, so every
 * check goes through what the local service saw. SetUp seeds the account whose token
 * signedInClient uses, and report builds the payload. The tests check the JSON body and its key
 * order, the Authorization and Content-Type lines, and that the post gives up on a service that
 * holds its answer. They also cover a closed port and a listener that never answers. Two tests
 * skip under wine, whose WinINet keeps no receive time-out.
 */
#include <gtest/gtest.h>

#include "catalogue/CatalogueClient.h"
#include "support/ServiceTest.h"
#include "support/Wine.h"

namespace talvoren
{
namespace
{
using testsupport::LocalService;

// Requests are looked up under this exact path, trailing slash included.
constexpr const char* activityPath = "/api/v1/tessun/activity/";

class ActivityTest : public testsupport::ServiceTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because it provides the service that the account is seeded
        // into.
        ServiceTest::SetUp();
        service->control ("POST", "/__test/accounts",
                          juce::JSON::parse (R"({"email": "ana@example.test", "password": "secret",
                                                 "credits": 5, "token": "token-of-ana"})"));
    }

    static CatalogueClient signedInClient (const juce::URL& baseUrl)
    {
        CatalogueClient client (baseUrl);
        client.setToken ("token-of-ana");
        return client;
    }

    // Properties are set in a fixed order. The first test expects the service to receive the keys
    // in exactly this order, so adding or moving a property here changes that expectation.
    static juce::var report()
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("session_id", "0123456789abcdef0123456789abcdef");
        object->setProperty ("sequence", 1);
        object->setProperty ("event", "open");
        object->setProperty ("plugin_version", "0.1.1");
        object->setProperty ("plugin_format", "VST3");
        object->setProperty ("os_version", "Linux");
        object->setProperty ("architecture", "x86_64");
        // Built from UTF-8 escapes through CharPointer_UTF8, so the host holds multi-byte
        // characters that must reach the service byte for byte inside the JSON body.
        object->setProperty ("host", juce::String (juce::CharPointer_UTF8 ("St\xc3\xbc" "dio \xe2\x80\x9c" "One\xe2\x80\x9d")));
        return juce::var (object.release());
    }
};

TEST_F (ActivityTest, PostsTheReportAsJsonTextWithTheTokenAndContentType)
{
    const auto payload = report();

    signedInClient (service->baseUrl()).postActivity (payload);

    // The control path lists each report the service accepted; "authorized" tells whether it took
    // the token.
    const auto activity = service->control ("GET", "/__test/activity")["activity"];
    ASSERT_EQ (activity.size(), 1);
    const auto& received = activity[0];
    // The body must equal JSON::toString of the same payload, so the report travels as exactly
    // that text.
    EXPECT_EQ (received["body"].toString(), juce::JSON::toString (payload));
    EXPECT_EQ (juce::JSON::toString (received["keys"], true),
               R"(["session_id", "sequence", "event", "plugin_version", "plugin_format", "os_version", "architecture", "host"])");
    EXPECT_TRUE ((bool) received["authorized"]);

    const auto requests = service->requests (activityPath);
    ASSERT_EQ (requests.size(), 1);
    const auto& headers = requests[0]["headers"];
    EXPECT_EQ (requests[0]["method"].toString(), "POST");
    // An empty query string shows that nothing of the report is sent in the URL.
    EXPECT_EQ (requests[0]["query_string"].toString(), "");
    EXPECT_EQ (LocalService::pairValues (headers, "Authorization"), juce::StringArray ("Token token-of-ana"));
    EXPECT_EQ (LocalService::pairValues (headers, "Content-Type"), juce::StringArray ("application/json"));
}

TEST_F (ActivityTest, SilentServiceIsLeftBeforeItAnswers)
{
    if (testsupport::runsUnderWine())
        GTEST_SKIP() << "wine's WinINet keeps no receive time-out set on a session, where JUCE sets it";

    // The service holds its answer far longer than the post's 2 s time-out. (On Linux the
    // transport's low-speed check averages over a few seconds, so a report's own upload keeps a
    // silent answer alive for up to about 5 s; the delay leaves ample room beyond that.)
    ASSERT_TRUE (service->setFault (juce::JSON::parse (R"({"path": "/api/v1/tessun/activity/", "delay_ms": 15000})")));

    signedInClient (service->baseUrl()).postActivity (report());

    // The post has returned while the service is still waiting to answer it.
    const auto requests = service->requests (activityPath);
    ASSERT_EQ (requests.size(), 1);
    // A void status means the service had not answered yet when this ran, so postActivity returned
    // on its own time-out and did not wait out the 15 s delay.
    EXPECT_TRUE (requests[0]["status"].isVoid());
}

// Runs without the fixture and no service. Passing only means that postActivity returned for both
// ports without hanging.
TEST (ActivityWithoutService, ReturnsWhenNothingListensOrNothingAnswers)
{
    if (testsupport::runsUnderWine())
        GTEST_SKIP() << "wine's WinINet keeps no receive time-out set on a session, where JUCE sets it: "
                        "a listener that never answers would hold the report for good";

    // Port 0 lets the system pick a free port; closing the listener afterwards leaves a port where
    // connections are refused.
    juce::StreamingSocket closed;
    ASSERT_TRUE (closed.createListener (0, "127.0.0.1"));
    const auto closedPort = closed.getBoundPort();
    closed.close();

    // Accepts connections (the system does, on its behalf) but never reads or answers.
    juce::StreamingSocket silent;
    ASSERT_TRUE (silent.createListener (0, "127.0.0.1"));

    // The first port refuses the connection; the second accepts it but never answers. Together
    // they cover a failed connect and a silent peer.
    for (auto port : { closedPort, silent.getBoundPort() })
    {
        CatalogueClient client (juce::URL ("http://127.0.0.1:" + juce::String (port)));
        client.setToken ("token-of-ana");
        client.postActivity (juce::JSON::parse (R"({"event": "open"})"));
    }

    // There is nothing to compare; reaching this line is the whole test.
    SUCCEED();
}
} // namespace
} // namespace talvoren

/*
 * Checks CatalogueClient::fetchRelease against the local test service. Each test first sets the
 * release answer, either through the service's control endpoint or as a fault on the release path.
 * It then calls the client with a version text and reads both the returned info and the request
 * the service recorded. The table of cases fixes which answers count as ok: only a 200 whose
 * object holds upgrade_available, even as null. It also fixes which fields stay empty for every
 * other answer.
 */
#include <gtest/gtest.h>

#include "catalogue/CatalogueClient.h"
#include "support/ServiceTest.h"

namespace talvoren
{
namespace
{
using testsupport::LocalService;

using ReleaseTest = testsupport::ServiceTest;

TEST_F (ReleaseTest, ReadsANewerReleaseWithoutSendingTheToken)
{
    // The download URL sits on the service's own origin, so the info's URL can be compared with it
    // exactly.
    auto release = std::make_unique<juce::DynamicObject>();
    release->setProperty ("latest_version", "0.2.0");
    release->setProperty ("message", "Faster previews.");
    release->setProperty ("download_url", service->origin() + "/downloads/tessun/?channel=stable");
    service->control ("POST", "/__test/release", juce::var (release.release()));

    // A signed-in client still sends no token: the check runs signed in or not.
    CatalogueClient client (service->baseUrl());
    client.setToken ("token-of-ana");
    const auto info = client.fetchRelease ("0.1.1");

    EXPECT_TRUE (info.ok);
    EXPECT_EQ (info.status, 200);
    EXPECT_EQ (info.error, "");
    EXPECT_TRUE (info.upgradeAvailable);
    EXPECT_EQ (info.latestVersion, "0.2.0");
    EXPECT_EQ (info.message, "Faster previews.");
    EXPECT_EQ (info.downloadUrl.toString (true), service->origin() + "/downloads/tessun/?channel=stable");

    // The service records requests by path; exactly one GET is expected, with the version as its
    // only query pair.
    const auto requests = service->requests ("/api/v1/tessun/release/");
    ASSERT_EQ (requests.size(), 1);
    const auto& request = requests[0];
    EXPECT_EQ (request["method"].toString(), "GET");
    EXPECT_EQ (request["query_string"].toString(), "current_version=0.1.1");
    // No Authorization header is sent, even though a token was set on the client.
    EXPECT_TRUE (LocalService::pairValues (request["headers"], "Authorization").isEmpty());
    // The transport's own "*/*" is all there is: the client adds no "Accept" line.
    for (const auto& accept : LocalService::pairValues (request["headers"], "Accept"))
        EXPECT_EQ (accept, "*/*");
}

TEST_F (ReleaseTest, VersionTextIsSentAsItIs)
{
    // A version text holding a space and an ampersand must arrive as a single query value that
    // decodes back unchanged, not split into two parameters.
    CatalogueClient (service->baseUrl()).fetchRelease ("0.1.1 beta&2");

    const auto requests = service->requests ("/api/v1/tessun/release/");
    ASSERT_EQ (requests.size(), 1);
    EXPECT_EQ (juce::JSON::toString (requests[0]["query"], true),
               juce::JSON::toString (juce::JSON::parse (R"([["current_version", "0.1.1 beta&2"]])"), true));
}

struct ReleaseCase
{
    const char* name;
    const char* fault;  // the answer of "/api/v1/tessun/release/", as a fault of the local service
    int status;
    bool ok;
    bool upgradeAvailable;
    const char* latestVersion;
    const char* downloadUrl;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo (const ReleaseCase& answer, std::ostream* out) { *out << answer.name; }

// A 200 without upgrade_available is not ok, and latestVersion and downloadUrl stay empty even
// when the answer holds them. With the key present, latestVersion is read, and an empty
// download_url gives an empty URL. Statuses 201, 204 and 304 are never ok, and no answer here
// fills the message.
const ReleaseCase releaseCases[] = {
    { "OnlyUpgradeAvailableFalse", R"({"status": 200, "body": "json", "json": {"upgrade_available": false}})", 200, true, false, "", "" },
    { "UpgradeAvailableMissing", R"({"status": 200, "body": "json", "json": {"latest_version": "0.2.0", "download_url": "http://127.0.0.1:9/x"}})", 200, false, false, "", "" },
    { "UpgradeAvailableNull", R"({"status": 200, "body": "json", "json": {"upgrade_available": null, "latest_version": "0.2.0"}})", 200, true, false, "0.2.0", "" },
    { "EmptyDownloadUrl", R"({"status": 200, "body": "json", "json": {"upgrade_available": true, "latest_version": "0.2.0", "download_url": ""}})", 200, true, true, "0.2.0", "" },
    { "Status204", R"({"status": 204, "body": "empty"})", 204, false, false, "", "" },
    { "Status304", R"({"status": 304, "body": "empty"})", 304, false, false, "", "" },
    { "Status201WithAnswer", R"({"status": 201, "body": "json", "json": {"upgrade_available": true, "latest_version": "0.2.0"}})", 201, false, false, "", "" },
};

class ReleaseAnswerTest : public ReleaseTest, public ::testing::WithParamInterface<ReleaseCase>
{
};

TEST_P (ReleaseAnswerTest, IsOkOnlyForStatus200WithUpgradeAvailable)
{
    const auto& answer = GetParam();
    auto fault = juce::JSON::parse (answer.fault);
    // The parsed fault carries no path, so the release path is added before the fault is set on
    // the service.
    fault.getDynamicObject()->setProperty ("path", "/api/v1/tessun/release/");
    ASSERT_TRUE (service->setFault (fault));

    const auto info = CatalogueClient (service->baseUrl()).fetchRelease ("0.1.1");

    EXPECT_EQ (info.ok, answer.ok);
    EXPECT_EQ (info.status, answer.status);
    EXPECT_EQ (info.upgradeAvailable, answer.upgradeAvailable);
    EXPECT_EQ (info.latestVersion, answer.latestVersion);
    EXPECT_EQ (info.downloadUrl.toString (true), answer.downloadUrl);
    EXPECT_EQ (info.message, "");
}

// Names each test instance by its case name.
INSTANTIATE_TEST_SUITE_P (Answers, ReleaseAnswerTest, ::testing::ValuesIn (releaseCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
} // namespace talvoren

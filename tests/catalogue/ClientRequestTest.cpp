/*
 * Tests the request layer behind CatalogueClient. performRequest fetches a URL, parses its JSON
 * and reports a status and an error text. Other tests cover the size and nesting limits on
 * answers, status zero for an unreachable origin, form posts, token handling, the headers each
 * search sends, the query helpers and the URLs the client builds. Most tests steer the local
 * service with per-path faults. The limit test uses a FixedAnswerServer that returns one fixed
 * body, with or without a length. The token, parameter and URL tests need no server, and the
 * user-facing error texts are compared exactly.
 */
#include <gtest/gtest.h>

#include "FixedAnswerServer.h"
#include "catalogue/CatalogueClient.h"
#include "catalogue/CatalogueJson.h"
#include "support/ServiceTest.h"

namespace talvoren
{
namespace
{
using testsupport::LocalService;

// Nothing listens on port 1 of the loopback interface, so connecting fails at once.
const juce::String unreachableOrigin = "http://127.0.0.1:1";

using ClientRequest = testsupport::ServiceTest;

// One answer to force on the filters path, and what performRequest should make of it.
struct AnswerCase
{
    const char* name;
    int status;          // 0: the service's own answer
    const char* body;    // fault body kind
    const char* json;    // body for the "json" kind
    bool expectObject;
    const char* expectedError;
};

TEST_F (ClientRequest, PerformRequestParsesJsonAndNamesWhatIsNot)
{
    // A JSON object or array parses whatever the status and leaves the error empty. A body that is
    // not JSON, is empty or is null gives the "rejected" text from status 400 up and the "invalid
    // response" text below that, so 399 still reads as invalid.
    const AnswerCase cases[] = {
        { "service's own answer", 0, nullptr, nullptr, true, "" },
        { "500 with HTML", 500, "non-json", nullptr, false, "The server rejected the request." },
        { "200 with HTML", 200, "non-json", nullptr, false, "The server returned an invalid response." },
        { "200 empty body", 200, "empty", nullptr, false, "The server returned an invalid response." },
        { "200 with null", 200, "null", nullptr, false, "The server returned an invalid response." },
        { "400 with null", 400, "null", nullptr, false, "The server rejected the request." },
        { "399 empty body", 399, "empty", nullptr, false, "The server returned an invalid response." },
        { "404 with an object", 404, "json", R"({"detail": "Not found."})", true, "" },
        { "503 with an array", 503, "json", R"([1, 2])", true, "" },
    };

    const juce::String path ("/api/v1/samples/search/filters/");
    auto url = service->baseUrl().getChildURL ("api/v1/samples/search/filters/");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Faults from the previous case are cleared, so a case with status 0 gets the service's
        // own answer.
        ASSERT_TRUE (service->clearFaults());
        if (c.status != 0)
        {
            ASSERT_TRUE (service->setFault (path, c.status, c.body,
                                            c.json != nullptr ? juce::JSON::fromString (c.json) : juce::var()));
        }

        // status starts at -1 so the check below shows that performRequest wrote it, since it is
        // an output parameter just like error.
        int status = -1;
        juce::String error;
        auto value = performRequest (url, juce::URL::ParameterHandling::inAddress, {}, status, error);

        // With no fault set, the service answers 200 itself.
        EXPECT_EQ (status, c.status != 0 ? c.status : 200);
        EXPECT_EQ (value.isObject(), c.expectObject);
        EXPECT_EQ (value.isVoid(), ! c.expectObject);
        EXPECT_EQ (error, c.expectedError);
    }

    // A JSON answer leaves a text that the caller set earlier alone.
    ASSERT_TRUE (service->setFault (path, 404, "json", juce::JSON::fromString (R"({"detail": "x"})")));
    // Only the failure paths write error. A parsed answer leaves the caller's earlier text alone,
    // even at status 404.
    int status = 0;
    juce::String error ("earlier text");
    auto value = performRequest (url, juce::URL::ParameterHandling::inAddress, {}, status, error);
    EXPECT_EQ (value["detail"].toString(), "x");
    EXPECT_EQ (error, "earlier text");
}

// Copies the text's UTF-8 bytes without a terminator, so the server sends exactly the body's
// bytes.
juce::MemoryBlock bytesOf (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String repeated (const char* text, int times)
{
    return juce::String::repeatedString (text, times);
}

// JUCE's parser recurses once per array or object: 100,000 nested brackets overflow an 8 MB stack,
// a Windows thread's 1 MB far fewer. Answers nested deeper than any record needs, or larger than
// any answer, are refused before parsing, with the texts of an answer that is not JSON.
TEST (ClientRequestLimits, AnswersNestedTooDeepOrTooLargeAreNotJson)
{
    const int limit = maxAnswerNesting;
    // Two less than the byte limit leaves room for the brackets. "[" + padding + "]" is then
    // exactly maxAnswerBytes long, and one extra space makes it one byte over.
    const juce::String padding = repeated (" ", maxAnswerBytes - 2);

    struct Case
    {
        const char* name;
        int status;
        juce::String body;
        bool announceLength;
        bool parsed;
    };

    // Depth is counted outside strings only. Brackets after an escaped quote, or inside a
    // single-quoted string, add nothing. The last case sends no length, so the size limit must
    // also hold when the end is found only by reading.
    const Case cases[] = {
        { "100,000 nested arrays", 200, repeated ("[", 100000), true, false },
        { "100,000 nested arrays, refused", 500, repeated ("[", 100000), true, false },
        { "arrays nested to the limit", 200, repeated ("[", limit) + repeated ("]", limit), true, true },
        { "arrays nested one deeper", 200, repeated ("[", limit + 1) + repeated ("]", limit + 1), true, false },
        { "objects nested one deeper", 200, repeated ("{\"a\":", limit + 1) + "1" + repeated ("}", limit + 1), true, false },
        { "brackets inside strings", 200, "[\"\\\"" + repeated ("[", 1000) + "\", '\"" + repeated ("{", 1000) + "']", true, true },
        { "an answer of the largest size", 200, "[" + padding + "]", true, true },
        { "one byte larger", 200, "[ " + padding + "]", true, false },
        { "one byte larger, without a length", 200, "[ " + padding + "]", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh server for each case, since each one serves a single answer.
        testsupport::FixedAnswerServer server (c.status, bytesOf (c.body), c.announceLength);
        ASSERT_TRUE (server.isListening());

        int status = -1;
        juce::String error;
        auto value = performRequest (server.url(), juce::URL::ParameterHandling::inAddress, {}, status, error);

        EXPECT_EQ (status, c.status);
        EXPECT_EQ (value.isArray(), c.parsed);
        EXPECT_EQ (value.isVoid(), ! c.parsed);
        // The same split as for the service's answers: an unparsed body reads as rejected from
        // status 400 up, and as invalid below that.
        EXPECT_EQ (error, c.parsed ? "" : c.status >= 400 ? "The server rejected the request."
                                                          : "The server returned an invalid response.");
    }
}

// A failed connection leaves status 0 and gives the connection text, both from performRequest
// directly and through the client's search and filter calls.
TEST_F (ClientRequest, UnreachableServiceGivesStatusZeroAndTheConnectionText)
{
    int status = -1;
    juce::String error;
    auto value = performRequest (juce::URL (unreachableOrigin).getChildURL ("api/v1/account/"),
                                 juce::URL::ParameterHandling::inAddress, {}, status, error);
    EXPECT_TRUE (value.isVoid());
    EXPECT_EQ (status, 0);
    EXPECT_EQ (error, "Unable to connect to Talvoren Sounds. Check your internet connection and try again.");

    CatalogueClient client { juce::URL (unreachableOrigin) };
    auto result = client.searchSamples ({}, {});
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.status, 0);
    EXPECT_EQ (result.error, "Unable to connect to Talvoren Sounds. Check your internet connection and try again.");

    auto options = client.fetchFilterOptions();
    EXPECT_FALSE (options.ok);
    EXPECT_EQ (options.status, 0);
    EXPECT_EQ (options.error, result.error);
    // A failed filter fetch still carries the default tempo range of 40 to 250.
    EXPECT_EQ (options.bpmMinimum, 40);
    EXPECT_EQ (options.bpmMaximum, 250);
}

// With inPostData the parameters go form-encoded in the body of a POST and the query stays empty.
// The space and the ampersand must arrive decoded, as they were given.
TEST_F (ClientRequest, PerformRequestSendsFormParametersInTheBody)
{
    auto url = service->baseUrl().getChildURL ("api-token-auth/")
                   .withParameter ("username", "a b@example.test")
                   .withParameter ("password", "p&q");
    int status = 0;
    juce::String error;
    performRequest (url, juce::URL::ParameterHandling::inPostData, "Accept: application/json\r\n", status, error);

    auto requests = service->requests ("/api-token-auth/");
    ASSERT_EQ (requests.size(), 1);
    const auto& sent = requests[0];
    EXPECT_EQ (sent["method"].toString(), "POST");
    EXPECT_EQ (sent["query_string"].toString(), "");
    EXPECT_EQ (LocalService::pairValues (sent["form"], "username"), juce::StringArray { "a b@example.test" });
    EXPECT_EQ (LocalService::pairValues (sent["form"], "password"), juce::StringArray { "p&q" });
    EXPECT_EQ (LocalService::pairValues (sent["headers"], "Content-Type"),
               juce::StringArray { "application/x-www-form-urlencoded" });
}

// setToken trims surrounding whitespace, line breaks included. A token that trims to nothing
// replaces the earlier one and leaves the client signed out, and so does clearToken.
TEST (ClientToken, IsStoredTrimmedAndBecomesTheAuthorizationLine)
{
    CatalogueClient client { juce::URL ("http://127.0.0.1:1") };
    EXPECT_FALSE (client.isSignedIn());
    EXPECT_EQ (client.authorizationHeader(), "");

    client.setToken ("  abc123 \r\n");
    EXPECT_TRUE (client.isSignedIn());
    EXPECT_EQ (client.authorizationHeader(), "Authorization: Token abc123");

    client.setToken (" \n\t ");
    EXPECT_FALSE (client.isSignedIn());

    client.setToken ("abc123");
    client.clearToken();
    EXPECT_FALSE (client.isSignedIn());
    EXPECT_EQ (client.authorizationHeader(), "");
}

TEST_F (ClientRequest, SearchesSendTheAcceptLineAndTheTokenOnlyWhenSignedIn)
{
    CatalogueClient client { service->baseUrl() };

    struct HeaderCase
    {
        const char* token;
        juce::StringArray expectedAuthorization;
    };
    const HeaderCase cases[] = {
        { nullptr, {} },
        { "  tok-1  ", { "Token tok-1" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.token != nullptr ? c.token : "no token");
        // reset drops the recorded requests, so each case sees only its own three.
        ASSERT_TRUE (service->reset());
        if (c.token != nullptr)
            client.setToken (c.token);
        else
            client.clearToken();

        // The check below tells the filter request by its path, not by its place in the list.
        client.searchSamples ({}, {});
        client.searchPacks ({}, {});
        client.fetchFilterOptions();

        auto requests = service->requests();
        ASSERT_EQ (requests.size(), 3);
        for (int i = 0; i < 3; ++i)
        {
            const auto& headers = requests[i]["headers"];
            SCOPED_TRACE (requests[i]["path"].toString());
            EXPECT_EQ (LocalService::pairValues (headers, "Accept"), juce::StringArray { "application/json" });
            // The filter vocabulary is the same for everyone and never carries the token.
            auto isFilters = requests[i]["path"].toString().endsWith ("/filters/");
            EXPECT_EQ (LocalService::pairValues (headers, "Authorization"),
                       isFilters ? juce::StringArray() : c.expectedAuthorization);
        }
    }
}

// addParameterIfNotEmpty adds nothing for an empty value. addListParameter repeats the name once
// per non-empty element, dropping "" and adding nothing for an empty list.
TEST (ClientParameters, ListsSkipEmptyElementsAndEmptyValuesAddNothing)
{
    juce::URL url ("http://127.0.0.1:1/x/");
    addParameterIfNotEmpty (url, "type", {});
    addListParameter (url, "categories", { "a", "", "b" });
    addParameterIfNotEmpty (url, "order_by", "-purchases");
    addListParameter (url, "label", {});

    EXPECT_EQ (url.getParameterNames(), (juce::StringArray { "categories", "categories", "order_by" }));
    EXPECT_EQ (url.getParameterValues(), (juce::StringArray { "a", "b", "-purchases" }));
    EXPECT_EQ (url.toString (true), "http://127.0.0.1:1/x/?categories=a&categories=b&order_by=-purchases");
}

// Each path is appended to the base URL. The id 9876543210 is beyond the 32-bit range, so the
// download URL must keep all of a 64-bit id. Empty searches still send an empty q, page 1 and page
// size 40.
TEST (ClientUrls, AreChildrenOfTheBaseUrl)
{
    CatalogueClient client { juce::URL ("https://sounds.talvoren.example") };
    EXPECT_EQ (client.filtersUrl().toString (true), "https://sounds.talvoren.example/api/v1/samples/search/filters/");
    EXPECT_EQ (client.tokenAuthUrl().toString (true), "https://sounds.talvoren.example/api-token-auth/");
    EXPECT_EQ (client.sampleDownloadUrl (9876543210LL).toString (true),
               "https://sounds.talvoren.example/api/v1/commerce/download/9876543210/");
    EXPECT_EQ (client.sampleSearchUrl ({}, {}).toString (true),
               "https://sounds.talvoren.example/api/v1/samples/search/?q&page=1&page_size=40");
    EXPECT_EQ (client.packSearchUrl ({}, {}).toString (true),
               "https://sounds.talvoren.example/api/v1/packs/search/?q&page=1&page_size=40");
}

} // namespace
} // namespace talvoren

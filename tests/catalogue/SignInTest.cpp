/*
 * Checks CatalogueClient::signIn. A test account is set up on the local service and signed in with
 * credentials that need form encoding, and the recorded request is then compared field by field. A
 * closed port covers the case where nothing answers. A table of faulted answers fixes how the
 * status and the token decide ok, which token is returned and which error text is set.
 */
#include <gtest/gtest.h>

#include "catalogue/CatalogueClient.h"
#include "support/ServiceTest.h"

namespace talvoren
{
namespace
{
using testsupport::LocalService;

// The three error texts a sign-in can give, chosen by the kind of failure.
constexpr const char* refusedText = "Email or password was not accepted. Please try again.";
constexpr const char* tooManyText = "Too many attempts. Please wait a moment and try again.";
constexpr const char* connectionText = "Unable to connect to Talvoren Sounds. Check your internet connection and try again.";

class SignInTest : public testsupport::ServiceTest
{
protected:
    // Builds a fresh client aimed at the local service.
    static CatalogueClient client() { return CatalogueClient (service->baseUrl()); }
};

TEST_F (SignInTest, PostsTheCredentialsAsAFormAndReturnsTheToken)
{
    const juce::String email ("ana+tessun@example.test");
    // A plus sign, an ampersand, a space, an equals sign and a non-ASCII letter must each survive
    // form encoding, so the recorded form has to show them decoded back unchanged.
    const auto password = juce::String (juce::CharPointer_UTF8 ("p&ss w\xc3\xb6rd=1"));
    service->control ("POST", "/__test/accounts",
                      juce::JSON::parse (R"({"email": "ana+tessun@example.test", "password": "p&ss w\u00f6rd=1",
                                             "credits": 5, "token": "token-of-ana"})"));

    const auto result = client().signIn (email, password);

    EXPECT_TRUE (result.ok);
    EXPECT_EQ (result.status, 200);
    EXPECT_EQ (result.error, "");
    EXPECT_EQ (result.token, "token-of-ana");

    const auto requests = service->requests ("/api-token-auth/");
    ASSERT_EQ (requests.size(), 1);
    const auto& request = requests[0];
    EXPECT_EQ (request["method"].toString(), "POST");
    EXPECT_EQ (request["query_string"].toString(), "");
    // The form holds exactly two pairs, username and then password.
    EXPECT_EQ (juce::JSON::toString (request["form"], true),
               juce::JSON::toString (juce::JSON::parse (R"([["username", "ana+tessun@example.test"], ["password", "p&ss w\u00f6rd=1"]])"), true));
    // The request asks for JSON and sends a form body, with no Authorization header.
    EXPECT_EQ (LocalService::pairValues (request["headers"], "Accept"), juce::StringArray ("application/json"));
    EXPECT_EQ (LocalService::pairValues (request["headers"], "Content-Type"),
               juce::StringArray ("application/x-www-form-urlencoded"));
    EXPECT_TRUE (LocalService::pairValues (request["headers"], "Authorization").isEmpty());
}

TEST_F (SignInTest, NoAnswerGivesStatusZeroAndTheConnectionText)
{
    juce::StreamingSocket socket;
    // Port 0 lets the system pick a free port; closing the listener leaves a port where nothing
    // answers.
    ASSERT_TRUE (socket.createListener (0, "127.0.0.1"));
    const auto closedPort = socket.getBoundPort();
    socket.close();

    const auto result = CatalogueClient (juce::URL ("http://127.0.0.1:" + juce::String (closedPort)))
                            .signIn ("ana@example.test", "secret");

    EXPECT_FALSE (result.ok);
    // Status 0 marks a request that got no HTTP answer at all.
    EXPECT_EQ (result.status, 0);
    EXPECT_EQ (result.error, connectionText);
    EXPECT_EQ (result.token, "");
}

struct SignInCase
{
    const char* name;
    const char* fault;  // the answer of "/api-token-auth/", as a fault of the local service
    int status;
    bool ok;
    const char* token;
    const char* error;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo (const SignInCase& answer, std::ostream* out) { *out << answer.name; }

// Statuses 400, 401 and 403 give the refused text and 429 gives the too-many text; any other
// failure, such as 402, 404 or an HTML 500, gives the connection text. A token in a refusal is
// still returned while ok stays false. A token is trimmed, and one that trims to nothing is not
// ok. A 201 with a token succeeds, and an array root yields no token.
const SignInCase signInCases[] = {
    { "Status400", R"({"status": 400, "body": "detail"})", 400, false, "", refusedText },
    { "Status401", R"({"status": 401, "body": "detail"})", 401, false, "", refusedText },
    { "Status403", R"({"status": 403, "body": "detail"})", 403, false, "", refusedText },
    { "Status429", R"({"status": 429, "body": "detail"})", 429, false, "", tooManyText },
    { "Status402", R"({"status": 402, "body": "detail"})", 402, false, "", connectionText },
    { "Status404", R"({"status": 404, "body": "detail"})", 404, false, "", connectionText },
    { "Status500WithHtml", R"({"status": 500, "body": "non-json"})", 500, false, "", connectionText },
    { "RefusalCarryingAToken", R"({"status": 401, "body": "json", "json": {"token": "abc"}})", 401, false, "abc", refusedText },
    { "BlankToken", R"({"status": 200, "body": "json", "json": {"token": " \r\n\t "}})", 200, false, "", connectionText },
    { "PaddedToken", R"({"status": 200, "body": "json", "json": {"token": "  abc123 \r\n"}})", 200, true, "abc123", "" },
    { "Status201WithToken", R"({"status": 201, "body": "json", "json": {"token": "abc123"}})", 201, true, "abc123", "" },
    { "ArrayRoot", R"({"status": 200, "body": "json", "json": [{"token": "abc123"}]})", 200, false, "", connectionText },
};

class SignInAnswerTest : public SignInTest, public ::testing::WithParamInterface<SignInCase>
{
};

TEST_P (SignInAnswerTest, SetsOkAndTheTextByStatusAndToken)
{
    const auto& answer = GetParam();
    auto fault = juce::JSON::parse (answer.fault);
    // The parsed fault carries no path, so the sign-in path is added before the fault is set.
    fault.getDynamicObject()->setProperty ("path", "/api-token-auth/");
    ASSERT_TRUE (service->setFault (fault));

    const auto result = client().signIn ("ana@example.test", "secret");

    EXPECT_EQ (result.ok, answer.ok);
    EXPECT_EQ (result.status, answer.status);
    EXPECT_EQ (result.token, answer.token);
    EXPECT_EQ (result.error, answer.error);
}

// Names each test instance by its case name.
INSTANTIATE_TEST_SUITE_P (Answers, SignInAnswerTest, ::testing::ValuesIn (signInCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
} // namespace talvoren

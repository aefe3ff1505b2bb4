/*
 * Tests CatalogueClient::fetchAccount against the local test service. A seeded account is read
 * with its token, and an unknown token fails by status alone. A parameterised suite replaces the
 * account endpoint's answer with faults to fix when a result counts as ok. Each test gets its
 * client from signedInClient, and the service reports the requests it received so the method and
 * Authorization line can be checked.
 */
#include <gtest/gtest.h>

#include "catalogue/CatalogueClient.h"
#include "support/ServiceTest.h"

namespace talvoren
{
namespace
{
using testsupport::LocalService;

class AccountTest : public testsupport::ServiceTest
{
protected:
    // Returns the client by value, so each test works with a fresh client that holds only the
    // token it was given.
    static CatalogueClient signedInClient (const juce::String& token)
    {
        CatalogueClient client (service->baseUrl());
        client.setToken (token);
        return client;
    }
};

TEST_F (AccountTest, ReadsTheAccountOfTheToken)
{
    // Seeds an account through the service's test control path; the token given here is the one
    // the service then accepts for that account.
    service->control ("POST", "/__test/accounts",
                      juce::JSON::parse (R"({"email": "ana@example.test", "password": "secret",
                                             "credits": 42, "token": "token-of-ana"})"));

    const auto account = signedInClient ("token-of-ana").fetchAccount();

    EXPECT_TRUE (account.ok);
    EXPECT_EQ (account.status, 200);
    EXPECT_EQ (account.error, "");
    EXPECT_EQ (account.email, "ana@example.test");
    EXPECT_EQ (account.credits, 42);

    // The service records requests by path; exactly one GET is expected, and the token must travel
    // as "Token " followed by the token.
    const auto requests = service->requests ("/api/v1/account/");
    ASSERT_EQ (requests.size(), 1);
    EXPECT_EQ (requests[0]["method"].toString(), "GET");
    EXPECT_EQ (LocalService::pairValues (requests[0]["headers"], "Authorization"),
               juce::StringArray ("Token token-of-ana"));
}

TEST_F (AccountTest, RefusedTokenFailsByStatus)
{
    // No account was seeded, so the service refuses this token. A refusal shows in status 401 and
    // ok false, with the error text left empty.
    const auto account = signedInClient ("not-a-token").fetchAccount();

    EXPECT_FALSE (account.ok);
    EXPECT_EQ (account.status, 401);
    EXPECT_EQ (account.error, "");
    EXPECT_EQ (account.email, "");
}

// One canned answer for the account endpoint and the result it should give; email and credits stay
// empty and zero whenever ok is false.
struct AccountCase
{
    const char* name;
    const char* fault;  // the answer of "/api/v1/account/", as a fault of the local service
    int status;
    bool ok;
    const char* email;
    int credits;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo (const AccountCase& answer, std::ostream* out) { *out << answer.name; }

// A missing credits field fails, and so does any status other than 200. Credits sent as the text
// "7" still read as 7. A null email counts as present and reads as empty. An array at the root
// fails even with the right fields inside it.
const AccountCase accountCases[] = {
    { "MissingCredits", R"({"status": 200, "body": "json", "json": {"email": "ana@example.test"}})", 200, false, "", 0 },
    { "Status201", R"({"status": 201, "body": "json", "json": {"email": "ana@example.test", "credits": 3}})", 201, false, "", 0 },
    { "CreditsAsText", R"({"status": 200, "body": "json", "json": {"email": "ana@example.test", "credits": "7"}})", 200, true, "ana@example.test", 7 },
    { "NullEmailCountsAsPresent", R"({"status": 200, "body": "json", "json": {"email": null, "credits": 2}})", 200, true, "", 2 },
    { "ArrayRoot", R"({"status": 200, "body": "json", "json": [{"email": "ana@example.test", "credits": 3}]})", 200, false, "", 0 },
};

class AccountAnswerTest : public AccountTest, public ::testing::WithParamInterface<AccountCase>
{
};

TEST_P (AccountAnswerTest, IsOkOnlyForStatus200WithEmailAndCredits)
{
    const auto& answer = GetParam();
    auto fault = juce::JSON::parse (answer.fault);
    // The fault texts carry no path, so it is added here to aim each fault at the account endpoint
    // alone.
    fault.getDynamicObject()->setProperty ("path", "/api/v1/account/");
    ASSERT_TRUE (service->setFault (fault));

    const auto account = signedInClient ("any-token").fetchAccount();

    EXPECT_EQ (account.ok, answer.ok);
    EXPECT_EQ (account.status, answer.status);
    EXPECT_EQ (account.error, "");
    EXPECT_EQ (account.email, answer.email);
    EXPECT_EQ (account.credits, answer.credits);
}

// The case's name becomes the test's name, so a case is listed as, for example,
// Answers/AccountAnswerTest.ArrayRoot.
INSTANTIATE_TEST_SUITE_P (Answers, AccountAnswerTest, ::testing::ValuesIn (accountCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
} // namespace talvoren

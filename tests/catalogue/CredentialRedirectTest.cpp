// A request that carries the token or the password and is answered with a redirect to another
// origin: nothing reaches that origin, and the redirect itself is a failure.

#include <gtest/gtest.h>

#include "DownloadsTestHome.h"
#include "FixedAnswerServer.h"
#include "catalogue/CatalogueClient.h"

#include <functional>

namespace talvoren
{
namespace
{
using testsupport::FixedAnswerServer;

// Expected when sign-in is redirected; the other operations fail with invalidText or with their
// own message.
constexpr const char* connectText = "Unable to connect to Talvoren Sounds. Check your internet connection and try again.";
constexpr const char* invalidText = "The server returned an invalid response.";

// Whatever any of the operations would take for a good answer.
juce::MemoryBlock welcomingAnswer()
{
    // Carries every field any of the operations reads, so a client that followed the redirect
    // would find a plausible answer and report success.
    const juce::String text (R"({"token": "token-of-elsewhere", "email": "someone@elsewhere.test", "credits": 50,
                                 "count": 1, "results": [], "filename": "elsewhere.wav", "title": "Elsewhere"})");
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// Reduces each operation's result to success and error text. For purchases, ok is taken from the
// purchased flag.
struct Outcome
{
    bool ok;
    juce::String error;
};

struct RedirectCase
{
    const char* name;
    int status;
    std::function<Outcome (const CatalogueClient&)> send;
    const char* error;
};

TEST (CredentialRedirectTest, NoRedirectTakesTheTokenOrThePasswordElsewhere)
{
    const testsupport::ScopedTemporaryHome home;

    // 302 and 307 are both tried; a 307 keeps the method and body, so a followed sign-in would
    // resend the password.
    const RedirectCase cases[] = {
        { "sign-in, 307", 307, [] (const CatalogueClient& c) { const auto r = c.signIn ("ana@example.test", "secret"); return Outcome { r.ok, r.error }; }, connectText },
        { "sign-in, 302", 302, [] (const CatalogueClient& c) { const auto r = c.signIn ("ana@example.test", "secret"); return Outcome { r.ok, r.error }; }, connectText },
        { "account, 302", 302, [] (const CatalogueClient& c) { const auto r = c.fetchAccount(); return Outcome { r.ok, r.error }; }, invalidText },
        { "account, 307", 307, [] (const CatalogueClient& c) { const auto r = c.fetchAccount(); return Outcome { r.ok, r.error }; }, invalidText },
        { "signed-in search, 302", 302, [] (const CatalogueClient& c) { const auto r = c.searchSamples ("kick", {}); return Outcome { r.ok, r.error }; }, invalidText },
        { "pack quote, 307", 307, [] (const CatalogueClient& c) { const auto r = c.quotePack (4); return Outcome { r.ok, r.error }; },
          "Cannot get pack cost. Please sign in and try again." },
        { "sample purchase, 307", 307, [] (const CatalogueClient& c) { const auto r = c.downloadSampleFile (1001, {}); return Outcome { r.purchased, r.error }; },
          "Download unavailable. Please try again; an owned sample will not cost another credit." },
        { "pack purchase, 302", 302, [] (const CatalogueClient& c) { const auto r = c.downloadPackArchive (4, 12, {}); return Outcome { r.purchased, r.error }; },
          "Pack purchase failed. Please try again." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FixedAnswerServer elsewhere (200, welcomingAnswer());
        ASSERT_TRUE (elsewhere.isListening());
        // The service answers every request with the case's status and a Location header naming
        // the other server's path.
        FixedAnswerServer service (c.status, {}, true, "Location: " + elsewhere.url ("/taken/").toString (false) + "\r\n");
        ASSERT_TRUE (service.isListening());

        CatalogueClient client (service.url ({}));
        client.setToken ("token-of-ana");

        const auto outcome = c.send (client);

        // At least one request reached the service, so the failure comes from refusing the
        // redirect and not from a missed connection.
        EXPECT_GE (service.requests(), 1);
        EXPECT_EQ (elsewhere.requests(), 0) << "the other origin was asked";
        EXPECT_FALSE (outcome.ok) << "the other origin's answer was taken";
        EXPECT_EQ (outcome.error, c.error);
    }
}

} // namespace
} // namespace talvoren

#pragma once

// Helpers shared by the window tests of the account, the downloads and the activity reports:
// accounts on the local service, its request and activity logs, faults, and the sign-in panel
// driven as a user drives it.

#include "EditorTestRig.h"

#include "catalogue/CredentialStore.h"
#include "catalogue/DownloadsFolder.h"
#include "jobs/BackgroundJob.h"

namespace talvoren::testsupport
{

inline constexpr const char* demoEmail = "demo@talvoren.test";
inline constexpr const char* demoPassword = "tessun-demo";
inline constexpr const char* demoToken = "window-test-token";   // the token storeSignedInToken gives the demo account

inline constexpr const char* connectionText =
    "Unable to connect to Talvoren Sounds. Check your internet connection and try again.";

/** Creates or replaces an account on the service; its token stays the one given. */
inline void setAccount (LocalService& service, const juce::String& email, const juce::String& password,
                        int credits, const juce::String& token = {})
{
    auto account = std::make_unique<juce::DynamicObject>();
    account->setProperty ("email", email);
    account->setProperty ("password", password);
    account->setProperty ("credits", credits);

    if (token.isNotEmpty())
        account->setProperty ("token", token);

    int status = 0;
    service.control ("POST", "/__test/accounts", juce::var (account.release()), &status);
    ASSERT_EQ (status, 200) << "the service did not take the account " << email;
}

/** The demo account with this balance, under the token of storeSignedInToken. */
inline void setDemoCredits (LocalService& service, int credits)
{
    setAccount (service, demoEmail, demoPassword, credits, demoToken);
}

/** The balance the service holds for an account. */
inline int serviceCredits (LocalService& service, const juce::String& email = demoEmail)
{
    return (int) service.control ("GET", "/__test/accounts?email=" + juce::URL::addEscapeChars (email, true))["credits"];
}

/** A fault from a JSON text, for the service's fault injection. */
inline juce::var faultJson (const juce::String& text)
{
    auto parsed = juce::JSON::parse (text);
    jassert (parsed.isObject());
    return parsed;
}

/** The activity reports the service received, oldest first. */
inline juce::Array<juce::var> activityLog (LocalService& service)
{
    juce::Array<juce::var> entries;
    const auto answer = service.control ("GET", "/__test/activity");

    if (auto* list = answer["activity"].getArray())
        entries.addArray (*list);

    return entries;
}

/** The "event" of each report the service received, in order. */
inline juce::StringArray activityEvents (LocalService& service)
{
    juce::StringArray events;

    for (const auto& entry : activityLog (service))
        events.add (entry["report"]["event"].toString());

    return events;
}

/** Requests of one method the service logged for a path. */
inline juce::Array<juce::var> requestsOf (LocalService& service, const juce::String& path, const juce::String& method)
{
    juce::Array<juce::var> found;
    const auto logged = service.requests (path);

    if (auto* list = logged.getArray())
        for (const auto& entry : *list)
            if (entry["method"].toString() == method)
                found.add (entry);

    return found;
}

/** The one value of a form field of a logged request. */
inline juce::String formValue (const juce::var& request, const juce::String& name)
{
    const auto values = LocalService::pairValues (request["form"], name);
    return values.size() == 1 ? values[0] : juce::String ("<" + juce::String (values.size()) + " values>");
}

/** The token the window's client holds (empty when signed out). */
inline juce::String clientToken (EditorTestAccess window)
{
    return window.catalogueClient().authorizationHeader().fromFirstOccurrenceOf ("Authorization: Token ", false, false);
}

inline juce::String samplePurchasePath (juce::int64 id) { return "/api/v1/commerce/download/" + juce::String (id) + "/"; }
inline juce::String packPurchasePath (juce::int64 id) { return "/api/v1/commerce/packs/" + juce::String (id) + "/download/"; }
inline constexpr const char* accountPath = "/api/v1/account/";
inline constexpr const char* signInPath = "/api-token-auth/";

/** Every file below a folder, hidden ones and those in subfolders included. */
inline juce::Array<juce::File> filesBelow (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
}

/** The names of the files in the downloads folder, sorted. */
inline juce::StringArray downloadedNames()
{
    juce::StringArray names;

    for (const auto& file : downloadsFolder().findChildFiles (juce::File::findFiles, false, "*"))
        names.add (file.getFileName());

    names.sort (false);
    return names;
}

/** Types into the open sign-in panel and submits with its button, as a user does. */
inline void typeIntoSignInPanel (SignInPanel& panel, const juce::String& email, const juce::String& password)
{
    panel.emailEditor.setText (email, true);
    panel.passwordEditor.setText (password, true);
}

} // namespace talvoren::testsupport

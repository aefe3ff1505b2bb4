#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace talvoren
{
// The stored sign-in token: one entry per user, so the window opens already signed in.
// Windows keeps it in the Credential Manager as a generic credential; Linux keeps it in the
// desktop's secret store (Secret Service API). The token is never written anywhere else.

// The entry's user name: the product name.
extern const char* const credentialUserName;

// The entry's target name: the product name, "/", and the service's base URL the windows use
// (catalogueServiceUrl).
juce::String credentialTargetName();

// The three calls below can each wait for the store up to its time limit (a locked keyring whose
// prompt nobody answers), so the window makes them on a background job, never on the message thread.

// The stored token, or empty text when there is none or the store cannot be read.
juce::String loadStoredToken();

// Writes the token, replacing an earlier one; false when the store could not be written.
bool storeToken (const juce::String& token);

// Removes the token; false when there was none or the store could not be reached.
bool deleteStoredToken();

// The same three operations on the entry of any target name; the ones above use
// credentialTargetName(). Tests use their own names so they never touch the real entry.
juce::String readCredential (const juce::String& targetName);
bool writeCredential (const juce::String& targetName, const juce::String& token);
bool deleteCredential (const juce::String& targetName);

// Stands in for the store behind loadStoredToken, storeToken and deleteStoredToken, so tests can
// give the window a store that is slow or never answers. Null puts the real store back.
struct CredentialStoreStandIn
{
    std::function<juce::String()> load;
    std::function<bool (const juce::String& token)> store;
    std::function<bool()> remove;
};

void useCredentialStoreStandIn (std::shared_ptr<const CredentialStoreStandIn> standIn);
} // namespace talvoren

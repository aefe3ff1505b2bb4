/*
 * Keeps the sign-in token in the platform's credential store: a generic Windows credential, or a
 * libsecret item found by its two attributes. The entry is keyed by credentialTargetName, the
 * product name joined to the service URL. loadStoredToken, storeToken and deleteStoredToken first
 * consult a CredentialStoreStandIn installed under a mutex, and fall back to the platform calls
 * one operation at a time. On Linux each store call gets its own CallDeadline, whose watcher
 * thread cancels the call after 15 seconds.
 */
#include "CredentialStore.h"

#include "ServiceEndpoint.h"

#include <mutex>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <wincred.h>
 #include <memory>
 #ifdef _MSC_VER
  #pragma comment(lib, "Advapi32.lib")
 #endif
#else
 #include <libsecret/secret.h>
 #include <chrono>
 #include <condition_variable>
 #include <mutex>
 #include <thread>
#endif

namespace talvoren
{
const char* const credentialUserName = "Talvoren Tessun";

juce::String credentialTargetName()
{
    // toString (false) leaves out query parameters.
    return juce::String (credentialUserName) + "/" + catalogueServiceUrl().toString (false);
}

#if JUCE_WINDOWS

namespace
{
// Releases the entry buffer that CredReadW hands out.
struct credentialBufferDeleter
{
    void operator() (PCREDENTIALW credential) const noexcept
    {
        if (credential != nullptr)
            CredFree (credential);
    }
};

using CredentialBuffer = std::unique_ptr<CREDENTIALW, credentialBufferDeleter>;
} // namespace

juce::String readCredential (const juce::String& targetName)
{
    PCREDENTIALW raw = nullptr;

    // A missing entry, or any read failure, gives empty text.
    if (! CredReadW (targetName.toWideCharPointer(), CRED_TYPE_GENERIC, 0, &raw))
        return {};

    // From here CredFree runs on every return path.
    CredentialBuffer credential (raw);

    // An entry with no bytes reads as empty, just as a missing one does.
    if (credential->CredentialBlob == nullptr || credential->CredentialBlobSize == 0)
        return {};

    // The stored bytes are UTF-8 with no terminating zero, so the length is passed explicitly.
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (credential->CredentialBlob),
                                   static_cast<int> (credential->CredentialBlobSize));
}

bool writeCredential (const juce::String& targetName, const juce::String& token)
{
    const auto bytes = token.toUTF8();
    const auto user = juce::String (credentialUserName);

    CREDENTIALW credential {};
    credential.Flags = 0;
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = const_cast<LPWSTR> (targetName.toWideCharPointer());
    credential.Comment = nullptr;
    // sizeInBytes counts the terminating zero. An empty token stores 0 bytes, which readCredential
    // then reports as no token.
    credential.CredentialBlobSize = static_cast<DWORD> (bytes.sizeInBytes() - 1);  // no terminating zero
    credential.CredentialBlob = reinterpret_cast<LPBYTE> (const_cast<char*> (bytes.getAddress()));
    // The entry persists across this user's logon sessions on this machine.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    credential.AttributeCount = 0;
    credential.Attributes = nullptr;
    credential.TargetAlias = nullptr;
    credential.UserName = const_cast<LPWSTR> (user.toWideCharPointer());

    // A write to an existing generic entry of the same target name replaces it.
    return CredWriteW (&credential, 0) != FALSE;
}

bool deleteCredential (const juce::String& targetName)
{
    // False also when there was no entry.
    return CredDeleteW (targetName.toWideCharPointer(), CRED_TYPE_GENERIC, 0) != FALSE;
}

#else

namespace
{
// Items of the schema "com.talvoren.Tessun.Token": attribute "target" holds the target name and
// "user" the product name, so each target name has exactly one item, replaced on every write.
const SecretSchema& tokenSchema()
{
    // Built once, on the first call; the entry with a null name ends the attribute list.
    static const SecretSchema schema {
        "com.talvoren.Tessun.Token",
        SECRET_SCHEMA_NONE,
        {
            { "target", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "user", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr
    };
    return schema;
}

// A bus that is missing answers at once, but a secret service that was started and never replies
// (or a prompt left open) would hold the calling job until D-Bus gives up, so each call is
// cancelled after this long.
constexpr auto secretStoreTimeLimit = std::chrono::seconds (15);

// A cancellable that cancels itself once the time limit passes, unless destroyed first.
class CallDeadline
{
public:
    // Members are set up in declaration order and watcher comes last, so the cancellable, mutex,
    // condition and flag all exist before the thread starts using them.
    CallDeadline()
        : cancellable (g_cancellable_new()),
          watcher ([this]
                   {
                       std::unique_lock<std::mutex> hold (lock);
                       // The predicate returns at once if the destructor already set done, so a
                       // wake-up that arrives early or spuriously never triggers a cancel.
                       if (! finished.wait_for (hold, secretStoreTimeLimit, [this] { return done; }))
                           g_cancellable_cancel (cancellable);
                   })
    {
    }

    ~CallDeadline()
    {
        {
            std::lock_guard<std::mutex> hold (lock);
            done = true;
        }
        finished.notify_one();
        // Joining before the unref means the thread can never cancel a freed cancellable.
        watcher.join();
        g_object_unref (cancellable);
    }

    GCancellable* get() const noexcept { return cancellable; }

private:
    GCancellable* cancellable;
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::thread watcher;

    JUCE_DECLARE_NON_COPYABLE (CallDeadline)
};

// The failure detail is dropped: the store's failures are never shown or logged.
void discard (GError* error)
{
    if (error != nullptr)
        g_error_free (error);
}
} // namespace

juce::String readCredential (const juce::String& targetName)
{
    CallDeadline deadline;
    GError* error = nullptr;
    // A null result means no match, a failure or a cancelled call, and each reads as empty text.
    gchar* secret = secret_password_lookup_sync (&tokenSchema(), deadline.get(), &error,
                                                 "target", targetName.toRawUTF8(),
                                                 "user", credentialUserName,
                                                 nullptr);
    discard (error);

    if (secret == nullptr)
        return {};

    auto token = juce::String::fromUTF8 (secret);
    secret_password_free (secret);
    return token;
}

bool writeCredential (const juce::String& targetName, const juce::String& token)
{
    CallDeadline deadline;
    GError* error = nullptr;
    // The target name doubles as the item's label, and the item goes to the default collection.
    const bool stored = secret_password_store_sync (&tokenSchema(), SECRET_COLLECTION_DEFAULT,
                                                    targetName.toRawUTF8(), token.toRawUTF8(),
                                                    deadline.get(), &error,
                                                    "target", targetName.toRawUTF8(),
                                                    "user", credentialUserName,
                                                    nullptr) != FALSE;
    discard (error);
    return stored;
}

bool deleteCredential (const juce::String& targetName)
{
    CallDeadline deadline;
    GError* error = nullptr;
    // False also when no item matched.
    const bool removed = secret_password_clear_sync (&tokenSchema(), deadline.get(), &error,
                                                     "target", targetName.toRawUTF8(),
                                                     "user", credentialUserName,
                                                     nullptr) != FALSE;
    discard (error);
    return removed;
}

#endif

namespace
{
std::mutex standInLock;
// The mutex guards only this pointer. standIn() hands out a copy, so a replacement swapped out
// mid-call stays alive until that call returns.
std::shared_ptr<const CredentialStoreStandIn> currentStandIn;

std::shared_ptr<const CredentialStoreStandIn> standIn()
{
    const std::lock_guard<std::mutex> hold (standInLock);
    return currentStandIn;
}
} // namespace

// Passing null puts the real store back for all three operations.
void useCredentialStoreStandIn (std::shared_ptr<const CredentialStoreStandIn> replacement)
{
    const std::lock_guard<std::mutex> hold (standInLock);
    currentStandIn = std::move (replacement);
}

juce::String loadStoredToken()
{
    // Each operation checks only its own function: a replacement with only load set still writes
    // and deletes in the real store.
    if (const auto replacement = standIn(); replacement != nullptr && replacement->load != nullptr)
        return replacement->load();

    return readCredential (credentialTargetName());
}

bool storeToken (const juce::String& token)
{
    if (const auto replacement = standIn(); replacement != nullptr && replacement->store != nullptr)
        return replacement->store (token);

    return writeCredential (credentialTargetName(), token);
}

bool deleteStoredToken()
{
    if (const auto replacement = standIn(); replacement != nullptr && replacement->remove != nullptr)
        return replacement->remove();

    return deleteCredential (credentialTargetName());
}
} // namespace talvoren

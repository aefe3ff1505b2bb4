#include <gtest/gtest.h>

#include "catalogue/CredentialStore.h"

#if ! JUCE_WINDOWS
 #include <libsecret/secret.h>
 #include <cstdlib>
#endif

namespace talvoren
{
namespace
{
// Each test works on an entry of its own, so tests running side by side (and the editor's own
// entry) are never disturbed.
class TokenStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        target = juce::String (credentialUserName) + "/test/" + info->name() + "/"
               + juce::String (juce::Random::getSystemRandom().nextInt64());
    }

    void TearDown() override { deleteCredential (target); }

    juce::String target;
};

const auto nonAsciiToken = juce::String (juce::CharPointer_UTF8 ("t\xc3\xb8ken-\xe2\x82\xac-\xe6\x97\xa5\xe6\x9c\xac-\xf0\x9f\x8e\xb5"));

#if ! JUCE_WINDOWS
// What the secret store holds for one target name, read past the store's own functions.
struct StoredItem
{
    juce::String user;
    juce::MemoryBlock secret;
};

std::vector<StoredItem> storedItems (const juce::String& target)
{
    static const SecretSchema schema {
        "com.talvoren.Tessun.Token",
        SECRET_SCHEMA_NONE,
        { { "target", SECRET_SCHEMA_ATTRIBUTE_STRING }, { "user", SECRET_SCHEMA_ATTRIBUTE_STRING } },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr
    };

    std::vector<StoredItem> items;
    GList* found = secret_password_search_sync (&schema,
                                                static_cast<SecretSearchFlags> (SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
                                                nullptr, nullptr, "target", target.toRawUTF8(), nullptr);

    for (auto* node = found; node != nullptr; node = node->next)
    {
        auto* retrievable = static_cast<SecretRetrievable*> (node->data);
        StoredItem item;

        if (auto* attributes = secret_retrievable_get_attributes (retrievable))
        {
            if (auto* user = static_cast<const char*> (g_hash_table_lookup (attributes, "user")))
                item.user = juce::String::fromUTF8 (user);
            g_hash_table_unref (attributes);
        }

        if (auto* value = secret_retrievable_retrieve_secret_sync (retrievable, nullptr, nullptr))
        {
            gsize length = 0;
            const gchar* bytes = secret_value_get (value, &length);
            item.secret.append (bytes, length);
            secret_value_unref (value);
        }

        items.push_back (std::move (item));
    }

    g_list_free_full (found, g_object_unref);
    return items;
}
#endif
} // namespace

TEST_F (TokenStoreTest, TokenOutsideAsciiRoundTripsAsItsUtf8Bytes)
{
    ASSERT_TRUE (writeCredential (target, nonAsciiToken))
        << "no writable secret store: run the tests through scripts/with-test-session.sh";

    EXPECT_EQ (readCredential (target), nonAsciiToken);

#if ! JUCE_WINDOWS
    const auto items = storedItems (target);
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].user, "Talvoren Tessun");
    const auto utf8 = nonAsciiToken.toUTF8();
    EXPECT_EQ (items[0].secret, juce::MemoryBlock (utf8.getAddress(), utf8.sizeInBytes() - 1));
#endif
}

TEST_F (TokenStoreTest, WritingAgainReplacesTheEntry)
{
    ASSERT_TRUE (writeCredential (target, "first-token"));
    ASSERT_TRUE (writeCredential (target, "second-token"));

    EXPECT_EQ (readCredential (target), "second-token");
#if ! JUCE_WINDOWS
    EXPECT_EQ (storedItems (target).size(), 1u);
#endif
}

TEST_F (TokenStoreTest, DeletingRemovesTheEntryAndAMissingOneReportsFalse)
{
    ASSERT_TRUE (writeCredential (target, "token"));

    EXPECT_TRUE (deleteCredential (target));
    EXPECT_EQ (readCredential (target), "");
    EXPECT_FALSE (deleteCredential (target));
}

/** What a fresh copy of this test program reads for the target (support/TestMain.cpp): the
    entry's UTF-8 bytes in hexadecimal, "-" when there is none. */
juce::String readInAnotherProcess (const juce::String& target)
{
    juce::ChildProcess reader;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    if (! reader.start (juce::StringArray { self, "--read-credential", target }, juce::ChildProcess::wantStdOut))
        return "not started";

    const auto output = reader.readAllProcessOutput().trim();
    return reader.waitForProcessToFinish (60000) ? output : "did not finish";
}

// The token outlives the process that stored it: the next window, in the host's next session,
// opens signed in; once deleted, the next process finds none.
TEST_F (TokenStoreTest, AnEntryIsReadInTheNextProcessUntilItIsDeleted)
{
    ASSERT_TRUE (writeCredential (target, nonAsciiToken));
    const auto utf8 = nonAsciiToken.toUTF8();

    EXPECT_EQ (readInAnotherProcess (target), juce::String::toHexString (utf8.getAddress(), (int) utf8.sizeInBytes() - 1, 0));

    ASSERT_TRUE (deleteCredential (target));
    EXPECT_EQ (readInAnotherProcess (target), "-");
}

TEST_F (TokenStoreTest, NoEntryReadsAsEmptyText)
{
    EXPECT_EQ (readCredential (target), "");
}

TEST_F (TokenStoreTest, EmptySecretReadsAsEmptyText)
{
    writeCredential (target, "earlier-token");
    writeCredential (target, {});

    EXPECT_EQ (readCredential (target), "");
}

TEST_F (TokenStoreTest, EntriesOfOtherTargetsAreLeftAlone)
{
    const auto other = target + "/other";
    ASSERT_TRUE (writeCredential (target, "mine"));
    ASSERT_TRUE (writeCredential (other, "theirs"));

    deleteCredential (other);

    EXPECT_EQ (readCredential (target), "mine");
}

#if ! JUCE_WINDOWS
namespace
{
// Runs in a fresh process: the secret service client keeps its bus connection for the life of
// a process, so the absent bus must be the first one it ever sees. Exits with a bit per failure.
[[noreturn]] void useStoreWithoutSecretService()
{
    setenv ("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tessun-test-no-bus", 1);

    int failures = 0;
    const juce::String target ("Talvoren Tessun/test/no-service");

    if (readCredential (target).isNotEmpty())   failures |= 1;
    if (writeCredential (target, "token"))       failures |= 2;
    if (deleteCredential (target))               failures |= 4;
    if (loadStoredToken().isNotEmpty())          failures |= 8;
    if (storeToken ("token"))                    failures |= 16;
    if (deleteStoredToken())                     failures |= 32;

    std::_Exit (failures);
}
} // namespace

TEST (TokenStoreWithoutService, ReadsEmptyTextAndWritesNothing)
{
    // "threadsafe" runs the statement in a newly started copy of this executable.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (useStoreWithoutSecretService(), ::testing::ExitedWithCode (0), "");
}
#endif
} // namespace talvoren

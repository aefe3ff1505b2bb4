#include <gtest/gtest.h>

#include "DownloadsTestHome.h"
#include "catalogue/DownloadsFolder.h"

#include <atomic>
#include <thread>

namespace talvoren
{
namespace
{

class DownloadsFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (downloadsFolder().createDirectory().wasOk()); }

    juce::File put (const juce::String& name, const juce::String& content)
    {
        auto file = downloadsFolder().getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (content));
        return file;
    }

    testsupport::ScopedTemporaryHome home;
};

TEST_F (DownloadsFolderTest, LiesUnderTheHomeFolder)
{
    EXPECT_EQ (downloadsFolder(), home.folder().getChildFile ("Downloads").getChildFile ("Talvoren Sounds"));
}

TEST_F (DownloadsFolderTest, NamesAreLegalAndStayInsideTheFolder)
{
    struct Case
    {
        const char* serviceName;
        const char* sampleName;
        const char* packName;
    };

    const Case cases[] = {
        { "Kick: Hard.wav", "123-Kick Hard.wav", "pack-123-Kick Hard.wav" },
        { "a/b?.wav", "123-ab.wav", "pack-123-ab.wav" },
        { "../../escape.wav", "123-....escape.wav", "pack-123-....escape.wav" },
        { "..\\up\\x.zip", "123-..upx.zip.wav", "pack-123-..upx.zip" },
        { "", "123-.wav", "pack-123-" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.serviceName);
        EXPECT_EQ (sampleFileName (123, c.serviceName), c.sampleName);
        EXPECT_EQ (packFileName (123, c.serviceName), c.packName);
        EXPECT_EQ (downloadsFolder().getChildFile (sampleFileName (123, c.serviceName)).getParentDirectory(),
                   downloadsFolder());
    }

    auto longName = sampleFileName (7, juce::String::repeatedString ("x", 200) + ".wav");
    EXPECT_EQ (longName.length(), 2 + 128);
    EXPECT_TRUE (longName.endsWith (".wav"));
}

juce::String withCharacter (const char* before, juce::juce_wchar c, const char* after)
{
    return juce::String (before) + juce::String::charToString (c) + after;
}

// What the service names a file can neither disguise its type on screen (control and direction
// characters), end where Windows would cut it (trailing dots and spaces), lack the extension the
// sample lookup needs, nor be too long for its temporary name.
TEST_F (DownloadsFolderTest, ServiceNamesAreCleanedAndBounded)
{
    struct Case
    {
        juce::String serviceName;
        juce::String sampleName;
        juce::String packName;
    };

    const Case cases[] = {
        { withCharacter ("kick", 0x202e, "vaw.exe"), "123-kickvaw.exe.wav", "pack-123-kickvaw.exe" },
        { withCharacter ("a", 0x2066, "b") + withCharacter ("", 0x2069, "") + withCharacter ("", 0x200e, "")
              + withCharacter ("", 0x200f, "") + withCharacter ("", 0x061c, "") + withCharacter ("", 0x202a, ".wav"),
          "123-ab.wav", "pack-123-ab.wav" },
        { "a\tb\x01" "c\x7f\x1f.wav", "123-abc.wav", "pack-123-abc.wav" },
        { withCharacter ("take", 0x0085, ".flac"), "123-take.flac", "pack-123-take.flac" },
        { "kick.wav. . ", "123-kick.wav", "pack-123-kick.wav" },
        { "loop", "123-loop.wav", "pack-123-loop" },
        { "Loop.AIFF", "123-Loop.AIFF", "pack-123-Loop.AIFF" },
        { "take.mp3", "123-take.mp3", "pack-123-take.mp3" },
        { "...", "123-.wav", "pack-123-" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.serviceName.toStdString());
        EXPECT_EQ (sampleFileName (123, c.serviceName), c.sampleName);
        EXPECT_EQ (packFileName (123, c.serviceName), c.packName);
        EXPECT_TRUE (put (sampleFileName (123, c.serviceName), "audio").existsAsFile());
        EXPECT_EQ (findDownloadedSample (123), downloadsFolder().getChildFile (c.sampleName));
        downloadsFolder().getChildFile (c.sampleName).deleteFile();
    }

    // Three bytes of UTF-8 a character: too long for a name before it is cut, and the cut keeps
    // whole characters and the extension.
    const auto wide = juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0x97f3), 120);

    for (const auto& serviceName : { wide + ".wav", wide, wide + "." + wide })
    {
        SCOPED_TRACE (serviceName.length());

        for (const auto& name : { sampleFileName (123, serviceName), packFileName (123, serviceName) })
        {
            EXPECT_LE ((int) name.getNumBytesAsUTF8(), maxSavedFileNameBytes);
            EXPECT_TRUE (name.containsChar ((juce::juce_wchar) 0x97f3));

            // The longest temporary name a download of it makes.
            EXPECT_TRUE (downloadsFolder().getChildFile ("." + name + "-ffffffff_99.part").create().wasOk()) << name;
        }

        EXPECT_TRUE (sampleFileName (123, serviceName).endsWith (".wav"));
    }
}

TEST_F (DownloadsFolderTest, FindsOnlyNonEmptyAudioFilesOfTheSample)
{
    put ("123-empty.wav", "");
    put ("123-take.zip", "zip");
    put ("1234-other.wav", "other sample");
    put ("x123-take.wav", "not a prefix");
    downloadsFolder().getChildFile ("123-folder.wav").createDirectory();

    EXPECT_EQ (findDownloadedSample (123), juce::File());

    auto wanted = put ("123-take.WAV", "audio");
    EXPECT_EQ (findDownloadedSample (123), wanted);
    EXPECT_EQ (findDownloadedSample (12), juce::File());
}

TEST_F (DownloadsFolderTest, FindsAnyNonEmptyArchiveOfThePack)
{
    put ("pack-5-empty.zip", "");
    put ("5-sample.wav", "a sample, not the pack");
    EXPECT_EQ (findDownloadedPack (5), juce::File());

    auto archive = put ("pack-5-Drums.rar", "archive");
    EXPECT_EQ (findDownloadedPack (5), archive);
    EXPECT_EQ (findDownloadedPack (55), juce::File());
}

TEST_F (DownloadsFolderTest, NothingIsFoundWithoutTheFolder)
{
    downloadsFolder().deleteRecursively();
    EXPECT_EQ (findDownloadedSample (1), juce::File());
    EXPECT_EQ (findDownloadedPack (1), juce::File());
}

TEST_F (DownloadsFolderTest, FoldersAndMissingPathsAreNotFiles)
{
    EXPECT_TRUE (isExistingNonFolder (put ("1-a.wav", "x")));
    EXPECT_FALSE (isExistingNonFolder (downloadsFolder()));
    EXPECT_FALSE (isExistingNonFolder (downloadsFolder().getChildFile ("missing.wav")));
}

// Two instances whose first downloads start together both make the folder and its parents:
// whichever loses the race to make a folder finds it made, which is success.
TEST (FolderMakingThreaded, TwoMakingTheDownloadsFolderAtOnceBothSucceed)
{
    const auto root = testsupport::createUniqueTemporaryFolder ("tessun-folders");

    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE (testing::Message() << "round " << round);
        const auto folder = root.getChildFile (juce::String (round)).getChildFile ("Downloads/Talvoren Sounds");
        std::atomic<int> ready { 0 };
        juce::Result results[] = { juce::Result::fail ("not run"), juce::Result::fail ("not run") };

        // Each thread its own copy of the path's text, as two jobs have: on Windows JUCE writes a
        // string's wide-character copy into the string itself, so one String object converted on
        // two threads at once is a race of the test's own making.
        const auto create = [&] (int index)
        {
            const juce::File own (juce::String (folder.getFullPathName().toRawUTF8()));
            ++ready;

            while (ready.load() < 2)
                std::this_thread::yield();

            results[index] = createFolderIfMissing (own);
        };

        std::thread first (create, 0), second (create, 1);
        first.join();
        second.join();

        ASSERT_TRUE (results[0].wasOk()) << results[0].getErrorMessage();
        ASSERT_TRUE (results[1].wasOk()) << results[1].getErrorMessage();
        ASSERT_TRUE (folder.isDirectory());
    }

    root.deleteRecursively();
}

TEST (FolderMaking, AFileInTheWayIsStillAFailure)
{
    const auto root = testsupport::createUniqueTemporaryFolder ("tessun-folders");
    ASSERT_TRUE (root.getChildFile ("Downloads").replaceWithText ("in the way"));

    EXPECT_TRUE (createFolderIfMissing (root.getChildFile ("Downloads/Talvoren Sounds")).failed());
    EXPECT_TRUE (createFolderIfMissing (root.getChildFile ("Downloads")).failed());
    EXPECT_TRUE (createFolderIfMissing (root.getChildFile ("Made/Here")).wasOk());
    EXPECT_TRUE (root.getChildFile ("Made/Here").isDirectory());

    root.deleteRecursively();
}

} // namespace
} // namespace talvoren

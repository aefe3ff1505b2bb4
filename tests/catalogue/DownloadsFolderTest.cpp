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
        { "..\\up\\x.zip", "123-..upx.zip", "pack-123-..upx.zip" },
        { "", "123-", "pack-123-" },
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

        const auto create = [&] (int index)
        {
            ++ready;

            while (ready.load() < 2)
                std::this_thread::yield();

            results[index] = createFolderIfMissing (folder);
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

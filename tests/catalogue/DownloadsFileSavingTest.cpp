/*
 * Tests the saving layer on its own. copyStreamToFile and copyCompleteBody read scripted input
 * streams into a FileOutputStream in a temporary folder, removeStalePartialFiles sweeps a folder
 * of aged names, and saveThroughTemporaryFile fetches from a server that streams a body without a
 * length and ends it in one of three ways. Progress comes once per 64 KiB chunk as a fraction of
 * the announced length, capped at 0.99, or as a single -1 when no length is known. A body is
 * complete only when its length or a clean end is reached.
 */
#include <gtest/gtest.h>

#include "ChunkedAnswerServer.h"
#include "DownloadsStreamTestSupport.h"
#include "catalogue/DownloadsFolder.h"
#include "catalogue/FileSaving.h"
#include "support/TemporaryFolder.h"

#include <vector>

namespace talvoren
{
namespace
{
using testsupport::OneByteShortStream;
using testsupport::patternBytes;
using testsupport::ScriptedInputStream;

// Each test writes body.bin in its own unique folder, deleted in TearDown, and record collects
// every progress report.
class FileSavingTest : public ::testing::Test
{
protected:
    void TearDown() override { folder.deleteRecursively(); }

    std::unique_ptr<juce::FileOutputStream> openTarget()
    {
        folder.createDirectory();
        auto stream = std::make_unique<juce::FileOutputStream> (target);
        EXPECT_TRUE (stream->openedOk());
        return stream;
    }

    juce::MemoryBlock written() const
    {
        juce::MemoryBlock block;
        target.loadFileAsData (block);
        return block;
    }

    juce::File folder = testsupport::createUniqueTemporaryFolder ("tessun-saving");
    juce::File target = folder.getChildFile ("body.bin");
    std::vector<double> reports;
    std::function<void (double)> record = [this] (double value) { reports.push_back (value); };
};

TEST_F (FileSavingTest, ReportsProgressOncePerChunkUpTo99Percent)
{
    const auto body = patternBytes (200000);
    ScriptedInputStream source (body, true, 1000);  // many reads per chunk, one report per chunk

    {
        auto out = openTarget();
        EXPECT_EQ (copyStreamToFile (source, *out, record), 200000);
    }

    // 200000 bytes make three full 64 KiB chunks and a remainder. The reports are 0.0, then 65536,
    // 131072 and 196608 over 200000, and the last chunk reports 0.99 rather than 1.
    ASSERT_EQ (reports.size(), 5u);
    EXPECT_EQ (reports[0], 0.0);
    EXPECT_NEAR (reports[1], 65536.0 / 200000.0, 1e-9);
    EXPECT_NEAR (reports[2], 131072.0 / 200000.0, 1e-9);
    EXPECT_NEAR (reports[3], 196608.0 / 200000.0, 1e-9);
    EXPECT_EQ (reports[4], 0.99);
    EXPECT_EQ (written(), body);
}

TEST_F (FileSavingTest, ReportsMinusOneOnceForAnUnknownLength)
{
    ScriptedInputStream source (patternBytes (200000), false);
    auto out = openTarget();

    EXPECT_EQ (copyStreamToFile (source, *out, record), 200000);
    EXPECT_EQ (reports, std::vector<double> { -1.0 });
}

TEST_F (FileSavingTest, AFailedReadDropsItsChunk)
{
    // The read that reaches byte 70000 fails inside the second chunk, whose span is 65536 to
    // 131072. Only the first chunk's 65536 bytes are written, and the partly read chunk is
    // dropped.
    ScriptedInputStream source (patternBytes (100000), true, 4096, 70000);
    auto out = openTarget();

    EXPECT_EQ (copyStreamToFile (source, *out, {}), 65536);
}

TEST_F (FileSavingTest, ABodyIsCompleteOnlyWhenItsLengthOrCleanEndIsReached)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<juce::InputStream>()> makeBody;
        bool complete;
    };

    // A known length must be reached in full. Without one, a clean end counts as complete, but a
    // failed read or an empty body does not.
    const Case cases[] = {
        { "announced and whole", [] { return std::make_unique<ScriptedInputStream> (patternBytes (100000), true); }, true },
        { "one byte short", [] { return std::make_unique<OneByteShortStream> (patternBytes (99999)); }, false },
        { "unknown length, ended", [] { return std::make_unique<ScriptedInputStream> (patternBytes (99999), false); }, true },
        { "unknown length, failed read", [] { return std::make_unique<ScriptedInputStream> (patternBytes (99999), false, 1 << 30, 50000); }, false },
        { "empty", [] { return std::make_unique<ScriptedInputStream> (juce::MemoryBlock(), false); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        target.deleteFile();
        auto body = c.makeBody();
        auto out = openTarget();
        EXPECT_EQ (copyCompleteBody (*body, *out, {}), c.complete);
    }
}

// The sweep of stale temporary files takes exactly the names a download gives its temporary file
// ("." and the saved name, "-", the hexadecimal of a random int, ".part", with the number JUCE adds
// when the name is taken) and leaves every other file, however alike, as old as they all are.
TEST_F (FileSavingTest, TheStaleFileSweepTakesOnlyTheTemporaryNamesOfDownloads)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // Every file is dated a week back, so only its name decides whether the sweep takes it.
    const auto lastWeek = juce::Time::getCurrentTime() - juce::RelativeTime::days (7);

    const auto put = [&] (const juce::String& name)
    {
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText ("partial")) << name;
        EXPECT_TRUE (file.setLastModificationTime (lastWeek)) << name;
        return file;
    };

    const auto partial = [] (const juce::String& savedName, int unique)
    {
        return "." + savedName + "-" + juce::String::toHexString (unique) + ".part";
    };

    // The names JUCE gives a second temporary file of the same name: "_2" after a digit, "2" after
    // a letter.
    const auto sibling = [&] (const juce::String& name)
    {
        put (name);
        return folder.getChildFile (name).getNonexistentSibling (false).getFileName();
    };

    // The saved names are built by sampleFileName and packFileName, so the partial names below
    // match what a download would produce.
    const auto kick = sampleFileName (1001, "kick.wav");

    struct Case
    {
        juce::String name;
        bool removed;
    };

    // Taken: lower-case hex of one to eight digits, with no leading zero except for 0 itself, plus
    // JUCE's sibling suffixes. Every other name is kept, even one character off.
    const Case cases[] = {
        { partial (kick, 0x3fa2b1c0), true },
        { partial (kick, 0), true },
        { partial (kick, -1), true },                                   // ffffffff
        { partial (packFileName (7, "drums.zip"), 0x1a), true },
        { partial (packFileName (7, ""), 0xabc), true },
        { partial (sampleFileName (12, "deep-bass-01.wav"), 0x7b), true },
        { partial (sampleFileName (-5, "odd.wav"), 0x1a), true },
        { sibling (partial (kick, 0x3fa2)), true },
        { sibling (partial (kick, 0x3fab)), true },
        { ".notes-2024.part", false },
        { ".sync-conflict.part", false },
        { ".notes.part", false },
        { "." + kick + "-3FA2.part", false },                         // upper case
        { "." + kick + "-3fa2b1c0d.part", false },                    // nine digits
        { "." + kick + "-03fa.part", false },                         // a leading zero
        { "." + kick + "-.part", false },
        { "." + kick + "-3fa2g.part", false },
        { "." + kick + "-3fa2_1.part", false },                       // JUCE's numbers begin at 2
        { "." + kick + "-3fab_2.part", false },                       // "_" only after a digit
        { "." + kick + "-3fa2.part.bak", false },
        { "." + kick + "-3fa2.PART", false },
        { kick + "-3fa2.part", false },                                // no leading dot
        { ".x1001-kick.wav-3fa2.part", false },
        { ".01001-kick.wav-3fa2.part", false },
        { ".1001kick.wav-3fa2.part", false },
        { ".pack-kick.wav-3fa2.part", false },
        { ".pack--3fa2.part", false },
    };

    for (const auto& c : cases)
        put (c.name);

    removeStalePartialFiles (folder);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toStdString());
        EXPECT_EQ (folder.getChildFile (c.name).exists(), ! c.removed);
    }
}

} // namespace
} // namespace talvoren

namespace talvoren
{
namespace
{

using testsupport::ChunkedAnswerServer;

TEST (FileSavingWithoutLengthTest, ABodyCutOffMidwayIsNeverSaved)
{
    auto folder = testsupport::createUniqueTemporaryFolder ("tessun-chunked");
    ASSERT_TRUE (folder.isDirectory());
    const auto target = folder.getChildFile ("archive.zip");

    using Ending = ChunkedAnswerServer::Ending;

    // Only the finished body is saved, as exactly two chunks. A body closed or reset midway must
    // leave neither the target nor a temporary file.
    for (const auto ending : { Ending::closed, Ending::reset, Ending::finished })
    {
        SCOPED_TRACE (ChunkedAnswerServer::describe (ending));
        if (testsupport::cutOffBodiesPassUnseen (ending))
            continue;

        const auto finish = ending == Ending::finished;
        ChunkedAnswerServer server (ending);
        ASSERT_TRUE (server.isListening());

        std::vector<double> reports;
        int status = -1;
        // The progress callback also signals server.copying, tying the server's ending to the
        // moment copying starts; the single -1 is that start.
        bool saved = saveThroughTemporaryFile (server.url(), {}, target, [&] (double v) { reports.push_back (v); server.copying.signal(); }, status);

        EXPECT_EQ (saved, finish);
        EXPECT_EQ (status, 200);
        EXPECT_EQ (reports, std::vector<double> { -1.0 });
        // getSize of a missing file is 0 in JUCE. Together with a child count of 0, this shows the
        // temporary file went too.
        EXPECT_EQ (target.getSize(), finish ? 2 * ChunkedAnswerServer::chunkBytes : 0);
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), finish ? 1 : 0);
    }

    folder.deleteRecursively();
}

} // namespace
} // namespace talvoren

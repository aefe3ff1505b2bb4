/*
 * Tests the pack purchase path of CatalogueClient. quotePack reads a pack's price and title with a
 * GET carrying quote=1. downloadPackArchive posts the agreed credits to buy the pack, then fetches
 * the archive and saves it into the download folder. The CommerceTest fixture supplies the client,
 * the pack id and path, faults by path and method, a credit setting and the listing of saved
 * files. The cases fix the error text for each failure, show that an owned pack is fetched again
 * on every call, and show that a failed or contested save keeps the archive on disk whole.
 */
#include "CommerceTestSupport.h"

namespace talvoren
{
namespace
{
using testsupport::CommerceTest;

// Texts the user sees; the tests compare them exactly.
const char* const packSavingText = "Pack purchased, but saving failed. Retry for no extra credits.";
const char* const connectText = "Unable to connect to Talvoren Sounds. Check your internet connection and try again.";
const char* const costText = "Cannot get pack cost. Please sign in and try again.";

using PackDownloadTest = CommerceTest;

TEST_F (PackDownloadTest, QuotesThePriceAndTitle)
{
    auto quote = client.quotePack (packId);

    ASSERT_TRUE (quote.ok) << quote.error;
    EXPECT_EQ (quote.status, 200);
    EXPECT_GT (quote.credits, 0);
    EXPECT_TRUE (quote.title.isNotEmpty());

    auto requests = service->requests (packPath());
    ASSERT_EQ (requests.size(), 1);
    EXPECT_EQ (requests[0]["method"].toString(), "GET");
    // The quote must be a GET that carries only quote=1, so reading a price never buys anything.
    EXPECT_EQ (requests[0]["query_string"].toString(), "quote=1");
}

TEST_F (PackDownloadTest, AFailedQuoteSaysWhy)
{
    struct Case
    {
        const char* name;
        const char* fault;
        int status;
        const char* error;
        const char* title;
    };

    // Any failure to read a price gives the cost text, except a 5xx status or a dropped
    // connection, which give the connection text. A title that did arrive is kept, and credits
    // stay 0.
    const Case cases[] = {
        { "refused", R"({"status": 401})", 401, costText, "" },
        { "no price", R"({"status": 200, "json": {"title": "Drums"}})", 200, costText, "Drums" },
        { "not JSON", R"({"body": "non-json"})", 200, costText, "" },
        { "server failure", R"({"status": 503})", 503, connectText, "" },
        { "dropped", R"({"body": "drop"})", 0, connectText, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The fault touches only GETs on the pack path, so it hits the quote alone.
        ASSERT_TRUE (service->setFault (fault (packPath(), "GET", json (c.fault))));

        auto quote = client.quotePack (packId);

        EXPECT_FALSE (quote.ok);
        EXPECT_EQ (quote.status, c.status);
        EXPECT_EQ (quote.error, c.error);
        EXPECT_EQ (quote.title, c.title);
        EXPECT_EQ (quote.credits, 0);
    }
}

TEST_F (PackDownloadTest, BuysAndSavesTheArchiveAndAlwaysRequestsItAgain)
{
    auto price = client.quotePack (packId).credits;
    // Passes the quoted price as the credits to spend; the first progress report is expected to be
    // 0.0.
    auto first = client.downloadPackArchive (packId, price, recordProgress());

    ASSERT_TRUE (first.ok) << first.error;
    EXPECT_TRUE (first.purchased);
    EXPECT_EQ (first.status, 200);
    EXPECT_TRUE (first.file.getFileName().startsWith ("pack-1-"));
    EXPECT_GT (first.file.getSize(), 0);
    EXPECT_EQ (findDownloadedPack (packId), first.file);
    EXPECT_EQ (progress.front(), 0.0);

    // Index 1 is the purchase, after the quote at index 0; its credits form field must carry the
    // quoted price.
    auto purchase = service->requests (packPath())[1];
    EXPECT_EQ (purchase["method"].toString(), "POST");
    EXPECT_EQ (testsupport::LocalService::pairValues (purchase["form"], "credits"), juce::StringArray (juce::String (price)));

    // Owned now, so the price is 0; the archive on disk does not stop the request.
    auto again = client.downloadPackArchive (packId, 0, {});
    ASSERT_TRUE (again.ok) << again.error;
    EXPECT_EQ (again.file, first.file);
    EXPECT_EQ (countRequests (packPath(), "GET"), 3);  // the quote and two archives
    // A second download replaces the file under the same name rather than adding another.
    EXPECT_EQ (downloadedNames(), juce::StringArray (first.file.getFileName()));
}

TEST_F (PackDownloadTest, AFailedPurchaseShowsTheServiceDetail)
{
    struct Case
    {
        const char* name;
        const char* fault;
        int status;
        const char* error;
    };

    // A non-empty detail from the service is shown even with status 200. An empty or missing
    // detail gives the generic purchase text. A 5xx status gives the connection text even when it
    // has a detail.
    const Case cases[] = {
        { "402 with detail", R"({"status": 402, "detail": "Not enough credits for this pack."})", 402, "Not enough credits for this pack." },
        { "409 with empty detail", R"({"status": 409, "json": {"detail": ""}})", 409, "Pack purchase failed. Please try again." },
        { "200 not JSON", R"({"body": "non-json"})", 200, "Pack purchase failed. Please try again." },
        { "200 without filename", R"({"status": 200, "json": {"detail": "Try later."}})", 200, "Try later." },
        { "server failure", R"({"status": 502, "detail": "Bad gateway."})", 502, connectText },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (service->setFault (fault (packPath(), "POST", json (c.fault))));

        auto result = client.downloadPackArchive (packId, 1, {});

        EXPECT_FALSE (result.ok);
        EXPECT_FALSE (result.purchased);
        EXPECT_EQ (result.status, c.status);
        EXPECT_EQ (result.error, c.error);
        // A failed purchase stops before any archive GET.
        EXPECT_EQ (countRequests (packPath(), "GET"), 0);
    }
}

TEST_F (PackDownloadTest, TooFewCreditsGiveTheServiceText)
{
    // With no credits left, the service itself refuses the purchase with 402, and its text reaches
    // the result.
    setCredits (0);
    auto result = client.downloadPackArchive (packId, client.quotePack (packId).credits, {});

    EXPECT_FALSE (result.purchased);
    EXPECT_EQ (result.status, 402);
    EXPECT_TRUE (result.error.startsWith ("Not enough credits.")) << result.error;
}

TEST_F (PackDownloadTest, AFolderThatCannotBeMadeStopsBeforeAnyRequest)
{
    // A plain file takes the place of the Downloads folder, so the download folder cannot be
    // created.
    ASSERT_TRUE (home.folder().getChildFile ("Downloads").replaceWithText ("in the way"));

    auto result = client.downloadPackArchive (packId, 1, {});

    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.error, "Cannot create Talvoren Sounds download folder.");
    EXPECT_EQ (service->requests (packPath()).size(), 0);
}

// A failed saving leaves the archive already on disk exactly as it was, and no temporary file.
TEST_F (PackDownloadTest, AFailedSavingKeepsTheOlderArchive)
{
    auto first = client.downloadPackArchive (packId, client.quotePack (packId).credits, {});
    ASSERT_TRUE (first.ok) << first.error;
    juce::MemoryBlock original;
    ASSERT_TRUE (first.file.loadFileAsData (original));
    ASSERT_GT (original.getSize(), 1u);

    struct Case
    {
        juce::String name;
        juce::String fault;
        int status;
    };

    // Each fault breaks only the archive GET, after the purchase. purchased stays true, and status
    // 0 stands for the dropped connection. "one byte short" keeps all but the last byte, so a
    // single missing byte must still count as a failure. The chunked case sends no length to check
    // against.
    const Case cases[] = {
        { "truncated", R"({"body": "truncate"})", 200 },
        { "one byte short", R"({"body": "truncate", "keep_bytes": )" + juce::String ((int) original.getSize() - 1) + "}", 200 },
        { "dropped", R"({"body": "drop"})", 0 },
        { "redirect", R"({"status": 301, "body": "handler"})", 301 },
        { "forbidden", R"({"status": 403})", 403 },
        { "server failure", R"({"status": 500, "body": "handler"})", 500 },
        { "no length, truncated", R"({"body": "truncate", "chunked": true})", 200 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (service->setFault (fault (packPath(), "GET", json (c.fault))));

        auto result = client.downloadPackArchive (packId, 0, {});

        EXPECT_FALSE (result.ok);
        EXPECT_TRUE (result.purchased);
        EXPECT_EQ (result.status, c.status);
        EXPECT_EQ (result.error, packSavingText);
        EXPECT_EQ (result.file, first.file);

        juce::MemoryBlock now;
        EXPECT_TRUE (first.file.loadFileAsData (now));
        EXPECT_EQ (now, original);
        // Only the one archive is listed, so no temporary file was left behind.
        EXPECT_EQ (downloadedNames(), juce::StringArray (first.file.getFileName()));
    }
}

// A DAW may still be reading the older archive when the pack is downloaded again. The new one
// takes its place whole, and the reader goes on reading the older one to its end; had the
// system refused the replacement, the older one would stay whole and the saving would fail.
TEST_F (PackDownloadTest, AnArchiveThatAReaderHoldsOpenIsReplacedWhole)
{
    auto first = client.downloadPackArchive (packId, client.quotePack (packId).credits, {});
    ASSERT_TRUE (first.ok) << first.error;
    juce::MemoryBlock served;
    ASSERT_TRUE (first.file.loadFileAsData (served));

    // Older content replaces the served archive so the two can be told apart. The reader takes 6
    // bytes before the archive is downloaded again.
    const auto older = juce::String::repeatedString ("older archive ", 4096);
    ASSERT_TRUE (first.file.replaceWithText (older));
    auto reader = std::make_unique<juce::FileInputStream> (first.file);
    ASSERT_TRUE (reader->openedOk());
    char head[6] = {};
    ASSERT_EQ (reader->read (head, 6), 6);
    ASSERT_EQ (juce::String (head, 6), "older ");

    auto again = client.downloadPackArchive (packId, 0, {});

    ASSERT_TRUE (again.ok) << again.error;
    EXPECT_EQ (again.file, first.file);
    juce::MemoryBlock now;
    EXPECT_TRUE (first.file.loadFileAsData (now));
    EXPECT_EQ (now, served);

    juce::MemoryBlock rest;
    reader->readIntoMemoryBlock (rest);
    // The reader must go on seeing the rest of the older content, not bytes of the new archive.
    EXPECT_EQ (rest.toString(), older.substring (6)) << "the reader's file changed under it";

    // Once the reader lets go, only the new archive is left: the system may keep the older one,
    // under a name of its own, for as long as it is open (wine does).
    reader.reset();
    EXPECT_EQ (downloadedNames(), juce::StringArray (first.file.getFileName())) << downloadedNames().joinIntoString (" | ");
}

} // namespace
} // namespace talvoren

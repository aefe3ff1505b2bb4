/*
 * Exercises CatalogueClient::downloadSampleFile, and once downloadPackArchive, against the local
 * service of CommerceTest, faulting either the purchase POST or the file GET. Each test then
 * checks the result's ok, purchased, status, error and file fields, the progress reports, the
 * service's request log and what is left in the downloads folder. A download is a POST with
 * download=1 followed by a GET without a query, both carrying the token. A failed purchase must
 * send no GET, and a failed file answer must keep purchased true and leave nothing on disk.
 * Looping tests reset the service, the credits or the folder at the top of each pass, so one pass
 * does not see another's requests or files.
 */
#include "CommerceTestSupport.h"

namespace talvoren
{
namespace
{
using testsupport::CommerceTest;

// Expected whenever the purchase went through but the file could not be fetched or written: the
// /proc folder case and every faulted file answer below.
const char* const sampleSavingText = "File could not be saved. Retry the download; your sample is already owned.";
// Shared by a 500 purchase answer, a dropped connection and a service with nothing listening.
const char* const connectText = "Unable to connect to Talvoren Sounds. Check your internet connection and try again.";

using SampleDownloadTest = CommerceTest;

// One download makes exactly two requests to the sample path, the purchase and then the file. It
// leaves a single file whose name begins with the identifier and a dash, and the lookup finds that
// same file.
TEST_F (SampleDownloadTest, BuysAndSavesTheFileUnderItsIdentifier)
{
    auto result = client.downloadSampleFile (sampleId, recordProgress());

    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_TRUE (result.purchased);
    EXPECT_EQ (result.status, 200);
    EXPECT_EQ (result.file.getParentDirectory(), downloadsFolder());
    EXPECT_TRUE (result.file.getFileName().startsWith ("1001-"));
    EXPECT_GT (result.file.getSize(), 0);
    EXPECT_EQ (findDownloadedSample (sampleId), result.file);
    EXPECT_EQ (downloadedNames(), juce::StringArray (result.file.getFileName()));

    // The first report is 0.0, reports never go back, and every later one stays at or below 0.99,
    // so the copy itself never reports completion.
    ASSERT_FALSE (progress.empty());
    EXPECT_EQ (progress.front(), 0.0);
    for (size_t i = 1; i < progress.size(); ++i)
    {
        EXPECT_GE (progress[i], progress[i - 1]);
        EXPECT_LE (progress[i], 0.99);
    }

    auto requests = service->requests (samplePath());
    ASSERT_EQ (requests.size(), 2);
    EXPECT_EQ (requests[0]["method"].toString(), "POST");
    // The purchase form must carry the download key exactly once, with the value 1; a second value
    // would make the array differ.
    EXPECT_EQ (testsupport::LocalService::pairValues (requests[0]["form"], "download"), juce::StringArray ("1"));
    EXPECT_EQ (requests[1]["method"].toString(), "GET");
    EXPECT_EQ (requests[1]["query_string"].toString(), "");
    // Both requests carry the same Token header, the file GET included.
    for (const auto& request : *requests.getArray())
        EXPECT_EQ (testsupport::LocalService::pairValues (request["headers"], "Authorization"),
                   juce::StringArray (juce::String ("Token ") + token));
}

TEST_F (SampleDownloadTest, AFileWithoutALengthReportsUnknownProgressOnce)
{
    // The chunked fault removes the announced length, so no fraction can be computed: a single -1
    // replaces the 0.0 start and every later report.
    ASSERT_TRUE (service->setFault (fault (samplePath(), "GET", json (R"({"chunked": true})"))));

    auto result = client.downloadSampleFile (sampleId, recordProgress());

    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_GT (result.file.getSize(), 0);
    EXPECT_EQ (progress, std::vector<double> { -1.0 });
}

// A non-empty .wav named with the identifier prefix counts as already downloaded. The purchase
// POST is still sent, but no GET follows, no progress is reported, and the file on disk is
// returned unchanged.
TEST_F (SampleDownloadTest, ANonEmptyOwnedAudioFileOnDiskIsReused)
{
    ASSERT_TRUE (downloadsFolder().createDirectory().wasOk());
    auto existing = downloadsFolder().getChildFile ("1001-take.wav");
    ASSERT_TRUE (existing.replaceWithText ("audio"));

    auto result = client.downloadSampleFile (sampleId, recordProgress());

    EXPECT_TRUE (result.ok);
    EXPECT_TRUE (result.purchased);
    EXPECT_EQ (result.file, existing);
    EXPECT_EQ (countRequests (samplePath(), "POST"), 1);
    EXPECT_EQ (countRequests (samplePath(), "GET"), 0);
    EXPECT_TRUE (progress.empty());
}

TEST_F (SampleDownloadTest, EmptyFilesAndOtherExtensionsAreNotReused)
{
    // Two near misses for reuse, an empty .wav and a non-empty file with another extension. Each
    // must be passed over, and a fresh .wav fetched with one GET.
    for (auto [name, content] : { std::pair { "1001-take.wav", "" }, std::pair { "1001-take.zip", "zip" } })
    {
        SCOPED_TRACE (name);
        // Resetting and restoring 1000 credits each pass makes the GET count cover this pass
        // alone.
        ASSERT_TRUE (service->reset());
        setCredits (1000);
        downloadsFolder().deleteRecursively();
        ASSERT_TRUE (downloadsFolder().createDirectory().wasOk());
        auto placed = downloadsFolder().getChildFile (name);
        ASSERT_TRUE (placed.replaceWithText (content));

        auto result = client.downloadSampleFile (sampleId, {});

        ASSERT_TRUE (result.ok) << result.error;
        EXPECT_NE (result.file, placed);
        EXPECT_TRUE (result.file.hasFileExtension ("wav"));
        EXPECT_GT (result.file.getSize(), 0);
        EXPECT_EQ (countRequests (samplePath(), "GET"), 1);
    }
}

TEST_F (SampleDownloadTest, TheServiceFileNameIsMadeLegal)
{
    // With the sample owned beforehand, the faulted purchase answer only has to name the file; the
    // file body still comes from the service's GET.
    own (sampleId);

    struct Case
    {
        const char* serviceName;
        const char* savedName;
    };

    // Separators and question marks are dropped, the dots of ../ remain but can no longer climb
    // out of the folder, and an empty name still gets the identifier prefix and .wav. For example,
    // a/b?.wav becomes 1001-ab.wav.
    for (const auto& c : { Case { "a/b?.wav", "1001-ab.wav" },
                           Case { "../../escape.wav", "1001-....escape.wav" },
                           Case { "", "1001-.wav" } })
    {
        SCOPED_TRACE (c.serviceName);
        downloadsFolder().deleteRecursively();
        // The answer is built as an object and not as JSON text, so any string, the empty one
        // included, goes in without quoting.
        auto answer = std::make_unique<juce::DynamicObject>();
        answer->setProperty ("filename", c.serviceName);
        auto purchase = fault (samplePath(), "POST", json (R"({"status": 200, "body": "json"})"));
        purchase.getDynamicObject()->setProperty ("json", juce::var (answer.release()));
        ASSERT_TRUE (service->setFault (purchase));

        auto result = client.downloadSampleFile (sampleId, {});

        ASSERT_TRUE (result.ok) << result.error;
        EXPECT_EQ (result.file, downloadsFolder().getChildFile (c.savedName));
        EXPECT_EQ (downloadedNames(), juce::StringArray (c.savedName));
    }

    // Saved with an audio extension, so it counts as downloaded.
    EXPECT_EQ (findDownloadedSample (sampleId), downloadsFolder().getChildFile ("1001-.wav"));
}

// Whatever the service names the file, it is saved, and saved where the lookup finds it: the
// row becomes draggable and the next click does not buy it again.
TEST_F (SampleDownloadTest, EveryServiceNameIsSavedWhereTheLookupFindsIt)
{
    own (sampleId);
    // Eighty copies of one non-ASCII character, tried both with and without .wav.
    const auto wide = juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0x97f3), 80);

    // Characters that Windows forbids in a name, names it keeps for devices (with the
    // identifier in front they are ordinary names) and endings it would drop.
    for (const auto& serviceName : { juce::String ("kick"), juce::String ("kick.exe"), wide + ".wav", wide,
                                     "take" + juce::String::charToString ((juce::juce_wchar) 0x202e) + "vaw.exe",
                                     juce::String ("a<b>c:d\"e/f\\g|h?i*.wav"), juce::String ("CON"), juce::String ("NUL.wav"),
                                     juce::String ("COM1"), juce::String ("LPT1.txt"), juce::String ("aux.flac"),
                                     juce::String ("snare.wav. . "), juce::String (" . ") })
    {
        SCOPED_TRACE (serviceName.toStdString());
        downloadsFolder().deleteRecursively();
        auto answer = std::make_unique<juce::DynamicObject>();
        answer->setProperty ("filename", serviceName);
        auto purchase = fault (samplePath(), "POST", json (R"({"status": 200, "body": "json"})"));
        purchase.getDynamicObject()->setProperty ("json", juce::var (answer.release()));
        ASSERT_TRUE (service->setFault (purchase));

        auto result = client.downloadSampleFile (sampleId, {});

        ASSERT_TRUE (result.ok) << result.error;
        // Whatever the sanitized name, the lookup must return the very file written, and it must
        // be the folder's only entry.
        EXPECT_EQ (findDownloadedSample (sampleId), result.file);
        EXPECT_EQ (downloadedNames(), juce::StringArray (result.file.getFileName()));
    }
}

#if ! JUCE_WINDOWS
// A folder that takes no file is found before the file is asked for: the purchase stands, the
// service sees no file request. /proc takes no new file, whoever asks, root included. Windows
// has no folder like it that a test may make, so the test is Linux's.
TEST_F (SampleDownloadTest, AFolderThatTakesNoFileSendsNoFileRequest)
{
    ASSERT_TRUE (downloadsFolder().getParentDirectory().createDirectory().wasOk());
    // The link makes the downloads folder resolve to /proc. It exists and is a directory, so
    // creating the folder succeeds, but no file can be made in it.
    ASSERT_TRUE (juce::File ("/proc").createSymbolicLink (downloadsFolder(), true));
    ASSERT_TRUE (downloadsFolder().isDirectory());

    auto sample = client.downloadSampleFile (sampleId, recordProgress());

    // The purchase succeeded, and the write check failed before any GET, so status stays 0 and no
    // progress is reported.
    EXPECT_FALSE (sample.ok);
    EXPECT_TRUE (sample.purchased);
    EXPECT_EQ (sample.status, 0);
    EXPECT_EQ (sample.error, sampleSavingText);
    EXPECT_EQ (countRequests (samplePath(), "POST"), 1);
    EXPECT_EQ (countRequests (samplePath(), "GET"), 0) << "the file was asked for";
    EXPECT_TRUE (progress.empty());

    // The pack goes through the same check. Its quote is a GET to the pack path, which accounts
    // for the single GET counted there.
    auto pack = client.downloadPackArchive (packId, client.quotePack (packId).credits, {});

    EXPECT_FALSE (pack.ok);
    EXPECT_TRUE (pack.purchased);
    EXPECT_EQ (pack.status, 0);
    EXPECT_EQ (pack.error, "Pack purchased, but saving failed. Retry for no extra credits.");
    EXPECT_EQ (countRequests (packPath(), "POST"), 1);
    EXPECT_EQ (countRequests (packPath(), "GET"), 1) << "only the quote: the file was asked for";
}
#endif

TEST_F (SampleDownloadTest, AFailedPurchaseSendsNoFileRequest)
{
    struct Case
    {
        const char* name;
        const char* fault;
        int status;
        const char* error;
    };

    // Every failed purchase leaves purchased false and records the answer's status, or 0 for a
    // dropped connection. A 200 still fails when its body is not JSON or lacks a filename, and 401
    // and 403 share the sign-in text.
    const Case cases[] = {
        { "402", R"({"status": 402})", 402, "Not enough credits. Top up on 127.0.0.1." },
        { "401", R"({"status": 401})", 401, "Please sign in again to download." },
        { "403", R"({"status": 403})", 403, "Please sign in again to download." },
        { "404", R"({"status": 404})", 404, "Download unavailable. Please try again; an owned sample will not cost another credit." },
        { "200 not JSON", R"({"body": "non-json"})", 200, "Download unavailable. Please try again; an owned sample will not cost another credit." },
        { "200 without filename", R"({"status": 200, "json": {"credits": 3}})", 200, "Download unavailable. Please try again; an owned sample will not cost another credit." },
        { "500", R"({"status": 500, "body": "non-json"})", 500, connectText },
        { "dropped", R"({"body": "drop"})", 0, connectText },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The service and the 1000 credits are restored before each fault is set, so a 402 here
        // comes from its fault and not from credits spent by an earlier case.
        ASSERT_TRUE (service->reset());
        setCredits (1000);
        ASSERT_TRUE (service->setFault (fault (samplePath(), "POST", json (c.fault))));

        auto result = client.downloadSampleFile (sampleId, recordProgress());

        EXPECT_FALSE (result.ok);
        EXPECT_FALSE (result.purchased);
        EXPECT_EQ (result.status, c.status);
        EXPECT_EQ (result.error, c.error);
        EXPECT_EQ (result.file, juce::File());
        EXPECT_EQ (countRequests (samplePath(), "GET"), 0);
        EXPECT_TRUE (downloadedNames().isEmpty());
    }
}

TEST_F (SampleDownloadTest, TheCreditsTextNamesTheConfiguredHost)
{
    // With no credits the purchase answers 402. The text names the host of the client's base URL,
    // so a client built on a name gets that name back.
    setCredits (0);

    auto byAddress = client.downloadSampleFile (sampleId, {});
    EXPECT_EQ (byAddress.status, 402);
    EXPECT_EQ (byAddress.error, "Not enough credits. Top up on 127.0.0.1.");

    // A second client on the same port, reached by name, needs its own token.
    CatalogueClient byName (juce::URL ("http://localhost:" + juce::String (service->port())));
    byName.setToken (token);
    auto named = byName.downloadSampleFile (sampleId, {});
    EXPECT_EQ (named.status, 402);
    EXPECT_EQ (named.error, "Not enough credits. Top up on localhost.");
}

TEST_F (SampleDownloadTest, AnUnreachableServiceIsAConnectionFailure)
{
    // The test relies on nothing listening at port 1, so no answer arrives and status stays 0.
    CatalogueClient unreachable (juce::URL ("http://127.0.0.1:1"));
    unreachable.setToken (token);

    auto result = unreachable.downloadSampleFile (sampleId, {});

    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.status, 0);
    EXPECT_EQ (result.error, connectText);
}

TEST_F (SampleDownloadTest, AFolderThatCannotBeMadeStopsBeforeAnyRequest)
{
    // A plain file where the Downloads folder belongs.
    ASSERT_TRUE (home.folder().getChildFile ("Downloads").replaceWithText ("in the way"));

    // A file holds the folder's place, so the client stops before the purchase: the service logs
    // no request at all.
    auto result = client.downloadSampleFile (sampleId, {});

    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.error, "Cannot create Downloads/Talvoren Sounds. Check folder permissions.");
    EXPECT_EQ (result.status, 0);
    EXPECT_EQ (service->requests (samplePath()).size(), 0);
}

// Every way a file answer can fail leaves no file behind, while the purchase stands.
TEST_F (SampleDownloadTest, NoPartialFileIsEverLeft)
{
    // An unfaulted download first gives the full length for the one-byte-short case. The length
    // must exceed 1 so that case still keeps some bytes.
    own (sampleId);
    auto whole = client.downloadSampleFile (sampleId, {});
    ASSERT_TRUE (whole.ok) << whole.error;
    const auto length = (int) whole.file.getSize();
    ASSERT_GT (length, 1);

    struct Case
    {
        juce::String name;
        juce::String fault;
        int status;
    };

    // Each fault hits only the file GET, so the purchase stands. The body is truncated, dropped,
    // redirected, refused, fails on the server or arrives chunked and cut short.
    const Case cases[] = {
        { "truncated", R"({"body": "truncate"})", 200 },
        { "one byte short", R"({"body": "truncate", "keep_bytes": )" + juce::String (length - 1) + "}", 200 },
        { "dropped", R"({"body": "drop"})", 0 },
        { "redirect", R"({"status": 302, "body": "handler"})", 302 },
        { "not found", R"({"status": 404})", 404 },
        { "server failure", R"({"status": 500})", 500 },
        { "no length, truncated", R"({"body": "truncate", "chunked": true})", 200 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Emptying the folder each pass forces a fresh GET instead of reusing a file saved by an
        // earlier pass.
        downloadsFolder().deleteRecursively();
        ASSERT_TRUE (service->setFault (fault (samplePath(), "GET", json (c.fault))));

        auto result = client.downloadSampleFile (sampleId, {});

        EXPECT_FALSE (result.ok);
        EXPECT_TRUE (result.purchased);
        EXPECT_EQ (result.status, c.status);
        EXPECT_EQ (result.error, sampleSavingText);
        // Neither the saved name nor any temporary file may remain.
        EXPECT_FALSE (result.file.exists());
        EXPECT_TRUE (downloadedNames().isEmpty()) << downloadedNames().joinIntoString (", ");
    }
}

} // namespace
} // namespace talvoren

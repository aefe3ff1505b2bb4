// Buying and saving from the window: a sample's download button and a pack's full-pack button
// against the local service, the progress painted over the status line, the rows afterwards,
// the pack purchase dialog, and that no click spends a credit twice.

#include "AccountTestSupport.h"

#include "ui/lookandfeel/ComponentFlags.h"
#include "ui/lookandfeel/ThemeColours.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace talvoren
{
using namespace testsupport;

namespace
{
constexpr const char* savedText = "Downloaded. Drag the sample's download button into your DAW.";
constexpr const char* sampleSavingText = "File could not be saved. Retry the download; your sample is already owned.";
constexpr const char* revealText = "Already on this computer - no credits spent. Revealing file in Finder.";

/** Revealing a file starts the desktop's file manager through "xdg-open" on the PATH. The
    tests put a stand-in first on the PATH that only notes the folder it was asked to open and
    which shell started it; the test then reaps that shell (the framework never waits for it),
    so nothing runs on and nothing opens on the display. */
class FileManagerStandIn
{
public:
    FileManagerStandIn()
        : folder (createUniqueTemporaryFolder ("tessun-opener")),
          notes (folder.getChildFile ("opened.txt"))
    {
        const auto script = folder.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\nprintf '%s %s\\n' \"$PPID\" \"$1\" >> '" + notes.getFullPathName() + "'\n",
                               false, false, "\n");
        script.setExecutePermission (true);

        if (const char* path = std::getenv ("PATH"))
            previousPath = path;

        ::setenv ("PATH", (folder.getFullPathName() + ":" + juce::String (previousPath.value_or ("/usr/bin:/bin"))).toRawUTF8(), 1);
    }

    ~FileManagerStandIn()
    {
        if (previousPath)
            ::setenv ("PATH", previousPath->c_str(), 1);
        else
            ::unsetenv ("PATH");

        reap();
        folder.deleteRecursively();
    }

    /** The folders opened so far, once each shell that started the stand-in has ended. */
    juce::StringArray openedFolders()
    {
        reap();
        return opened;
    }

    /** Waits until `count` folders have been opened. */
    bool waitForOpened (int count)
    {
        return pumpUntil ([&] { return openedFolders().size() >= count; }, 10000);
    }

private:
    void reap()
    {
        if (! notes.existsAsFile())
            return;

        auto lines = juce::StringArray::fromLines (notes.loadFileAsString().trimEnd());

        for (int i = opened.size(); i < lines.size(); ++i)
        {
            const auto shell = (pid_t) lines[i].upToFirstOccurrenceOf (" ", false, false).getIntValue();

            if (shell > 0)
                ::waitpid (shell, nullptr, 0);   // our own child; it ends right after the stand-in

            opened.add (lines[i].fromFirstOccurrenceOf (" ", false, false));
        }
    }

    juce::File folder, notes;
    std::optional<std::string> previousPath;
    juce::StringArray opened;
};

/** What the window paints over the status line while a download runs: the left end of the
    text, and the lit part of the progress track. */
struct PaintedProgress
{
    int textWidth = 0;          // from the left edge to the last light pixel of the text
    int barStart = -1, barEnd = -1;
};

PaintedProgress paintedProgress (TessunAudioProcessorEditor& window, const juce::Label& statusLabel)
{
    const auto area = statusLabel.getBounds();
    const auto picture = window.createComponentSnapshot (area, false, 1.0f);
    const auto textHeight = juce::jmin (area.getHeight(), 22);
    PaintedProgress painted;

    for (int x = 0; x < picture.getWidth(); ++x)
    {
        for (int y = 0; y < textHeight; ++y)
        {
            const auto pixel = picture.getPixelAt (x, y);

            if (pixel.getRed() > 128 && pixel.getGreen() > 128 && pixel.getBlue() > 128)
                painted.textWidth = x + 1;
        }

        // The track is panel-coloured; the bar is lime fading towards its right end.
        const auto track = picture.getPixelAt (x, textHeight + 2);

        if (track.getGreen() > ThemeColours::panel.getGreen() + 16 && track.getBlue() < ThemeColours::panel.getBlue())
        {
            if (painted.barStart < 0)
                painted.barStart = x;

            painted.barEnd = x + 1;
        }
    }

    return painted;
}

/** Pixels of the row's download arrow in amber: owned, but no file on this computer. */
int amberPixels (ResultRow& row)
{
    const auto picture = row.createComponentSnapshot (row.downloadButton.getBounds(), false, 1.0f);
    int count = 0;

    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto pixel = picture.getPixelAt (x, y);
            count += (pixel.getRed() > 200 && pixel.getGreen() > 120 && pixel.getGreen() < 210 && pixel.getBlue() < 90) ? 1 : 0;
        }

    return count;
}

bool isBusy (ResultRow& row)
{
    return componentFlags::isSet (row.downloadButton, componentFlags::downloadBusy) && ! row.downloadButton.isEnabled();
}
} // namespace

/** Signed in as the demo account with 100 credits, on a small catalogue so that pack archives
    are made quickly. */
class DownloadsWindowThreadedTest : public EditorTest
{
protected:
    static void SetUpTestSuite() { startService ({ "--samples", "72", "--packs", "36" }); }

    void SetUp() override
    {
        EditorTest::SetUp();
        opener = std::make_unique<FileManagerStandIn>();
    }

    void TearDown() override
    {
        EditorTest::TearDown();
        EXPECT_EQ (opener->openedFolders().size(), expectedReveals) << "the file manager was asked unexpectedly";
        opener.reset();
    }

    void openSignedIn()
    {
        storeSignedInToken();
        openWindow();
        ASSERT_TRUE (pumpUntil ([this] { return access().accountCredits() >= 0; }));
        ASSERT_EQ (access().accountCredits(), 100);
    }

    /** The sample row at this index of the list; the catalogue's first page has none owned. */
    ResultRow& sampleRow (size_t index)
    {
        auto& rows = access().resultRows();
        EXPECT_GT (rows.size(), index);
        auto& row = *rows[index];
        EXPECT_FALSE (row.sound.isPack);
        EXPECT_FALSE (row.sound.owned);
        return row;
    }

    /** Waits until the download that a click has started (the click arrives as a message) ends.
        A quick answer can start and end the download within one turn of the message loop, so
        its start shows either as the download running or as a download request the service
        has logged. */
    void waitForDownload()
    {
        const juce::String downloadRequests ("/api/v1/commerce/download/*");
        const auto before = requestCount (downloadRequests);
        ASSERT_TRUE (pumpUntil ([&] { return access().downloadRunning() || requestCount (downloadRequests) > before; }))
            << "no download started";
        ASSERT_TRUE (pumpUntil ([this] { return ! access().downloadRunning(); }, 30000));
        ASSERT_TRUE (waitForBackgroundJobs());
    }

    void clearRequests() { service->control ("POST", "/__test/requests/clear", juce::JSON::parse ("{}")); }

    std::unique_ptr<FileManagerStandIn> opener;
    int expectedReveals = 0;
};

// Opening the window removes the temporary files that a host ending mid-download left, and
// nothing else: not the one a download is writing now, nor a saved file.
TEST_F (DownloadsWindowThreadedTest, OpeningTheWindowRemovesStaleTemporaryFiles)
{
    ASSERT_TRUE (downloadsFolder().createDirectory().wasOk());
    const auto now = juce::Time::getCurrentTime();
    const auto lastWeek = now - juce::RelativeTime::days (7);

    const auto put = [] (const juce::String& name, juce::Time modified)
    {
        auto file = downloadsFolder().getChildFile (name);
        EXPECT_TRUE (file.replaceWithText ("partial"));
        EXPECT_TRUE (file.setLastModificationTime (modified));
        return file;
    };

    const juce::File stale[] = { put (".1001-kick.wav-3fa2b1c0.part", lastWeek),
                                 put (".pack-1-drums.zip-ffffffff2.part", now - juce::RelativeTime::hours (2)) };
    const juce::File kept[] = { put (".1002-snare.wav-badf00d.part", now),
                                put ("1003-hat.wav", lastWeek),
                                put (".notes.part", lastWeek) };

    openWindow();
    ASSERT_TRUE (waitForBackgroundJobs());

    for (const auto& file : stale)
        EXPECT_FALSE (file.exists()) << file.getFileName();

    for (const auto& file : kept)
        EXPECT_TRUE (file.existsAsFile()) << file.getFileName();
}

// A sample download with the file's length announced and without: the status line gives way to
// the painted progress, whose values run from -1 (size unknown) up to at most 0.99 and never
// back; then the row is owned and draggable, the file is saved and the credits are read again.
TEST_F (DownloadsWindowThreadedTest, ASampleDownloadPaintsItsProgressThenMarksTheRowOwned)
{
    openSignedIn();
    auto window = access();

    struct Case
    {
        const char* name;
        size_t row;
        bool chunked;
        double lastValue;   // what the job stored last
    };

    const Case cases[] = { { "length announced", 0, false, 0.99 }, { "no length", 1, true, -1.0 } };
    int credits = 100;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& row = sampleRow (c.row);
        const auto id = row.sound.id;
        const auto title = row.sound.title;
        const auto cost = row.sound.creditCost;
        ASSERT_GT (cost, 0);

        // The file request is held until the window has been looked at while the job runs.
        auto fault = faultJson (R"({"method": "GET"})");
        fault.getDynamicObject()->setProperty ("chunked", c.chunked);
        ASSERT_TRUE (service->holdRequests (samplePurchasePath (id), fault));
        clearRequests();

        row.downloadButton.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return window.downloadRunning(); }));
        const auto progress = window.downloadProgress();
        ASSERT_NE (progress, nullptr);

        EXPECT_FALSE (window.statusLabel().isVisible()) << "the progress is painted where the status line was";
        EXPECT_EQ (window.statusLabel().getText(), "Downloading " + title + "...");
        EXPECT_TRUE (isBusy (row));

        // While the size is unknown: "Downloading..." and a quarter-width block on the track.
        ASSERT_TRUE (pumpUntil ([&] { return requestsOf (*service, samplePurchasePath (id), "GET").size() == 1; }));
        ASSERT_EQ (progress->load(), -1.0);
        const auto font = window.lookAndFeel().makeFont (13.0f, false);
        const auto trackWidth = window.statusLabel().getWidth();
        const auto unknown = paintedProgress (*editor, window.statusLabel());
        EXPECT_NEAR (unknown.textWidth, font.getStringWidthFloat ("Downloading..."), 3.0);
        EXPECT_NEAR (unknown.barEnd - unknown.barStart, trackWidth / 4.0, 6.0);

        // A value of one half, painted as the window paints the job's value.
        auto& shown = window.downloadProgress();
        shown = std::make_shared<std::atomic<double>> (0.5);
        const auto half = paintedProgress (*editor, window.statusLabel());
        shown = progress;
        EXPECT_NEAR (half.textWidth, font.getStringWidthFloat ("Downloading 50%"), 3.0);
        EXPECT_EQ (half.barStart, 0);
        EXPECT_NEAR (half.barEnd, trackWidth / 2.0, 6.0);
        ASSERT_TRUE (service->releaseHeld (samplePurchasePath (id)));

        // The values as the window sees them until the job ends.
        std::vector<double> seen { -1.0 };
        ASSERT_TRUE (pumpUntil ([&]
        {
            if (window.downloadProgress() != nullptr && progress->load() != seen.back())
                seen.push_back (progress->load());

            return ! window.downloadRunning();
        }, 30000));
        ASSERT_TRUE (waitForBackgroundJobs());

        for (size_t i = 1; i < seen.size(); ++i)
        {
            EXPECT_GE (seen[i], seen[i - 1]) << "the progress went back";
            EXPECT_TRUE (seen[i] >= 0.0 && seen[i] <= 0.99) << seen[i];
        }

        EXPECT_EQ (progress->load(), c.lastValue) << "the job's last value";
        EXPECT_EQ (window.downloadProgress(), nullptr);
        EXPECT_TRUE (window.statusLabel().isVisible());
        EXPECT_EQ (window.statusLabel().getText(), savedText);

        // The row: no longer busy, owned, its file on disk and ready to drag.
        EXPECT_FALSE (isBusy (row));
        EXPECT_TRUE (row.sound.owned);
        EXPECT_TRUE (row.fileReady);
        EXPECT_TRUE (row.dragSurface.isVisible());
        EXPECT_TRUE (findDownloadedSample (id).existsAsFile());
        EXPECT_EQ (amberPixels (row), 0);

        credits -= cost;
        ASSERT_TRUE (pumpUntil ([&] { return window.accountCredits() == credits; }));
        EXPECT_EQ (serviceCredits (*service), credits);
        EXPECT_EQ (window.accountLabel().getTooltip(), "demo@talvoren.test  |  " + juce::String (credits) + " credits");
        EXPECT_EQ (requestsOf (*service, samplePurchasePath (id), "POST").size(), 1);
        EXPECT_EQ (requestCount (accountPath), 1) << "the credits are read again once the download is done";
    }
}

// A purchase whose file could not be saved: the row shows the sample owned (amber arrow) with no
// file, the text says that a retry costs nothing, and the credits are read again. The retry
// then saves the file without spending another credit.
TEST_F (DownloadsWindowThreadedTest, ASavingFailureLeavesTheRowOwnedWithoutAFile)
{
    openSignedIn();
    auto window = access();
    int credits = 100;

    const std::pair<const char*, size_t> failures[] = { { "truncate", 0 }, { "drop", 1 } };

    for (const auto& [body, index] : failures)
    {
        SCOPED_TRACE (body);
        auto& row = sampleRow (index);
        const auto id = row.sound.id;
        auto fault = faultJson (R"({"method": "GET"})");
        fault.getDynamicObject()->setProperty ("path", samplePurchasePath (id));
        fault.getDynamicObject()->setProperty ("body", body);
        ASSERT_TRUE (service->setFault (fault));
        clearRequests();

        row.downloadButton.triggerClick();
        waitForDownload();

        EXPECT_EQ (window.statusLabel().getText(), sampleSavingText);
        EXPECT_TRUE (window.statusLabel().isVisible());
        EXPECT_FALSE (isBusy (row));
        EXPECT_TRUE (row.sound.owned);
        EXPECT_FALSE (row.fileReady);
        EXPECT_FALSE (row.dragSurface.isVisible());
        EXPECT_GT (amberPixels (row), 10) << "the arrow is amber";
        EXPECT_TRUE (downloadedNames().isEmpty()) << downloadedNames().joinIntoString (", ");

        credits -= row.sound.creditCost;
        ASSERT_TRUE (pumpUntil ([&] { return window.accountCredits() == credits; }));
        EXPECT_EQ (serviceCredits (*service), credits);
        EXPECT_EQ (requestCount (accountPath), 1);

        ASSERT_TRUE (service->clearFaults());
        row.downloadButton.triggerClick();
        waitForDownload();

        EXPECT_EQ (window.statusLabel().getText(), savedText);
        EXPECT_TRUE (row.fileReady);
        EXPECT_EQ (amberPixels (row), 0);
        EXPECT_EQ (serviceCredits (*service), credits) << "the retry of an owned sample is free";
        ASSERT_TRUE (waitForBackgroundJobs());
        EXPECT_EQ (window.accountCredits(), credits);

        for (const auto& file : downloadsFolder().findChildFiles (juce::File::findFiles, false, "*"))
            file.deleteFile();
    }
}

// A purchase the service refuses or never answers: its text in the status line, the row as it
// was, no file, and the balance in the header the one the service holds.
TEST_F (DownloadsWindowThreadedTest, ARefusedPurchaseLeavesTheRowAndTheBalanceAsTheServiceHasThem)
{
    openSignedIn();
    auto window = access();

    struct Case
    {
        const char* name;
        int credits;            // the account's balance before the click
        const char* fault;      // on the purchase, or empty
        juce::String text;
    };

    const Case cases[] = {
        { "not enough credits (402)", 0, "", "Not enough credits. Top up on 127.0.0.1." },
        { "server error (503)", 40, R"({"method": "POST", "status": 503})", connectionText },
        { "connection dropped", 30, R"({"method": "POST", "body": "drop"})", connectionText },
        { "signed in elsewhere (401)", 20, R"({"method": "POST", "status": 401})", "Please sign in again to download." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& row = sampleRow (0);
        setDemoCredits (*service, c.credits);
        ASSERT_TRUE (service->clearFaults());

        if (juce::String (c.fault).isNotEmpty())
        {
            auto fault = faultJson (c.fault);
            fault.getDynamicObject()->setProperty ("path", samplePurchasePath (row.sound.id));
            ASSERT_TRUE (service->setFault (fault));
        }

        row.downloadButton.triggerClick();
        waitForDownload();

        EXPECT_EQ (window.statusLabel().getText(), c.text);
        EXPECT_TRUE (window.statusLabel().isVisible());
        EXPECT_FALSE (isBusy (row));
        EXPECT_FALSE (row.sound.owned);
        EXPECT_EQ (amberPixels (row), 0);
        EXPECT_TRUE (downloadedNames().isEmpty());
        EXPECT_EQ (serviceCredits (*service), c.credits);
        EXPECT_EQ (window.accountCredits(), c.credits) << "the header shows what the service holds";
    }
}

// A sample already on this computer is shown in the file manager, without a purchase request,
// even while another download runs; any other download button does nothing meanwhile.
TEST_F (DownloadsWindowThreadedTest, AFileOnDiskIsRevealedWithoutAPurchaseEvenDuringADownload)
{
    openSignedIn();
    auto window = access();
    auto& saved = sampleRow (0);
    saved.downloadButton.triggerClick();
    waitForDownload();
    ASSERT_TRUE (saved.fileReady);
    const auto file = findDownloadedSample (saved.sound.id);

    // A purchase of another sample, held by the service, keeps a download running.
    auto& slow = sampleRow (1);
    auto& other = sampleRow (2);
    ASSERT_TRUE (service->holdRequests (samplePurchasePath (slow.sound.id), faultJson (R"({"method": "POST"})")));
    clearRequests();
    slow.downloadButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return window.downloadRunning(); }));

    other.downloadButton.triggerClick();
    pumpFor (100);
    EXPECT_FALSE (isBusy (other));
    EXPECT_EQ (window.statusLabel().getText(), "Downloading " + slow.sound.title + "...") << "the second press is ignored";

    saved.downloadButton.triggerClick();
    pumpUntil ([&] { return window.statusLabel().getText() == revealText; });
    EXPECT_EQ (window.statusLabel().getText(), revealText);
    expectedReveals = 1;
    ASSERT_TRUE (opener->waitForOpened (1));
    EXPECT_EQ (opener->openedFolders()[0], file.getParentDirectory().getFullPathName());
    EXPECT_TRUE (window.downloadRunning()) << "the running download goes on";
    ASSERT_TRUE (service->releaseHeld (samplePurchasePath (slow.sound.id)));

    ASSERT_TRUE (pumpUntil ([&] { return ! window.downloadRunning(); }, 30000));
    ASSERT_TRUE (waitForBackgroundJobs());
    EXPECT_EQ (requestsOf (*service, samplePurchasePath (saved.sound.id), "POST").size(), 0) << "nothing bought again";
    EXPECT_EQ (requestsOf (*service, samplePurchasePath (saved.sound.id), "GET").size(), 0);
    EXPECT_EQ (requestsOf (*service, samplePurchasePath (other.sound.id), "POST").size(), 0);
    EXPECT_FALSE (other.sound.owned);
    EXPECT_TRUE (slow.fileReady);
    EXPECT_EQ (requestCount (accountPath), 2) << "the credits are read after the reveal and after the download";
    EXPECT_EQ (serviceCredits (*service), 100 - saved.sound.creditCost - slow.sound.creditCost);
}

// Signed out, a sample's download button and a pack's full-pack button open the sign-in panel
// and ask the service nothing.
TEST_F (DownloadsWindowThreadedTest, SignedOutTheDownloadButtonsOpenTheSignInPanel)
{
    openWindow();
    auto window = access();
    auto& row = *window.resultRows()[0];
    ASSERT_FALSE (row.sound.isPack);
    row.downloadButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return window.signInPanel() != nullptr; }));
    EXPECT_TRUE (window.signInPanel()->isVisible());
    EXPECT_FALSE (window.downloadRunning());

    window.signInPanel()->cancelButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return window.signInPanel() == nullptr; }));

    window.setResultKind (true);
    ASSERT_TRUE (pumpUntil ([&] { return ! window.searchInFlight(); }));
    auto& pack = *window.resultRows()[0];
    ASSERT_TRUE (pack.sound.isPack);
    pack.fullPackButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return window.signInPanel() != nullptr; }));
    EXPECT_FALSE (window.downloadRunning());
    EXPECT_EQ (window.packConfirmation(), nullptr);

    ASSERT_TRUE (waitForBackgroundJobs());
    EXPECT_EQ (requestCount ("/api/v1/commerce/*"), 0);
}

// Closing the window while the file comes: the job still saves it, and the next window finds it.
TEST_F (DownloadsWindowThreadedTest, AFileStillArrivesWhenTheWindowClosesDuringItsDownload)
{
    openSignedIn();
    const auto id = sampleRow (0).sound.id;
    const auto path = samplePurchasePath (id);
    ASSERT_TRUE (service->holdRequests (path, faultJson (R"({"method": "GET"})")));

    sampleRow (0).downloadButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return requestsOf (*service, path, "GET").size() == 1; }));
    ASSERT_TRUE (access().downloadRunning());
    closeWindow();
    ASSERT_TRUE (service->releaseHeld (path));
    ASSERT_TRUE (waitForBackgroundJobs());
    EXPECT_TRUE (findDownloadedSample (id).existsAsFile());

    openWindow();
    auto& row = *access().resultRows()[0];
    ASSERT_EQ (row.sound.id, id);
    EXPECT_TRUE (row.sound.owned);
    EXPECT_TRUE (row.fileReady);
}

// A sign-out while a sample downloads: the file is still saved, but the answer, for the other
// account, only ends the download (flags, progress, the status line shown again).
TEST_F (DownloadsWindowThreadedTest, ASignOutDuringADownloadOnlyEndsIt)
{
    openSignedIn();
    auto window = access();
    const auto id = sampleRow (0).sound.id;
    const auto path = samplePurchasePath (id);
    ASSERT_TRUE (service->holdRequests (path, faultJson (R"({"method": "GET"})")));

    sampleRow (0).downloadButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return requestsOf (*service, path, "GET").size() == 1; }));
    ASSERT_TRUE (window.downloadRunning());
    window.signOut();
    ASSERT_TRUE (pumpUntil ([&] { return ! window.searchInFlight(); }));
    clearRequests();
    ASSERT_TRUE (service->releaseHeld (path));

    ASSERT_TRUE (pumpUntil ([&] { return ! window.downloadRunning(); }, 30000));
    ASSERT_TRUE (waitForBackgroundJobs());
    EXPECT_EQ (window.downloadProgress(), nullptr);
    EXPECT_TRUE (window.statusLabel().isVisible());
    EXPECT_NE (window.statusLabel().getText(), juce::String (savedText));
    EXPECT_EQ (requestCount (accountPath), 0) << "no account to read";
    EXPECT_TRUE (findDownloadedSample (id).existsAsFile()) << "the purchase and the file still went through";

    for (auto& row : window.resultRows())
        EXPECT_FALSE (isBusy (*row));
}

// Two quick clicks on a download button buy the sample once.
TEST_F (DownloadsWindowThreadedTest, ADoubleClickBuysTheSampleOnce)
{
    openSignedIn();
    auto window = access();
    auto& row = sampleRow (0);
    const auto path = samplePurchasePath (row.sound.id);
    ASSERT_TRUE (service->holdRequests (path, faultJson (R"({"method": "POST"})")));

    row.downloadButton.triggerClick();
    row.downloadButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return requestsOf (*service, path, "POST").size() == 1; }));
    ASSERT_TRUE (pumpPostedMessages());   // the second click too
    window.downloadSample (row.sound);   // and once more behind the button's back
    ASSERT_TRUE (service->releaseHeld (path));
    ASSERT_TRUE (pumpUntil ([&] { return ! window.downloadRunning(); }, 30000));
    ASSERT_TRUE (waitForBackgroundJobs());

    EXPECT_EQ (requestsOf (*service, samplePurchasePath (row.sound.id), "POST").size(), 1);
    EXPECT_EQ (serviceCredits (*service), 100 - row.sound.creditCost);
    EXPECT_EQ (window.accountCredits(), 100 - row.sound.creditCost);
}

//==================================================================================================

/** The pack list of the small catalogue, signed in as the demo account. */
class PackPurchaseWindowThreadedTest : public DownloadsWindowThreadedTest
{
protected:
    void SetUp() override
    {
        DownloadsWindowThreadedTest::SetUp();
        openSignedIn();
        access().setResultKind (true);
        ASSERT_TRUE (pumpUntil ([this] { return ! access().searchInFlight(); }));
        ASSERT_TRUE (waitForBackgroundJobs());
        ASSERT_TRUE (packRow().sound.isPack);
        ASSERT_FALSE (packRow().sound.owned);

        // The price the demo account pays, as the service quotes it.
        CatalogueClient client (service->baseUrl());
        client.setToken (demoToken);
        const auto quote = client.quotePack (packRow().sound.id);
        ASSERT_TRUE (quote.ok);
        price = quote.credits;
        ASSERT_GT (price, 0);
        clearRequests();
    }

    ResultRow& packRow() { return *access().resultRows()[0]; }

    /** Price requests for the pack (its archive is fetched from the same path, without "quote"). */
    int quoteRequests()
    {
        int count = 0;

        for (const auto& request : requestsOf (*service, packPath(), "GET"))
            count += request["query_string"].toString() == "quote=1" ? 1 : 0;

        return count;
    }
    juce::String packPath() { return packPurchasePath (packRow().sound.id); }

    /** Presses the full-pack button and waits for the dialog. */
    PackConfirmation& openDialog()
    {
        auto window = access();
        packRow().fullPackButton.triggerClick();
        EXPECT_TRUE (pumpUntil ([&] { return window.packConfirmation() != nullptr; }));
        return *window.packConfirmation();
    }

    int price = 0;
};

// With exactly the price the dialog offers "No" and "Yes"; one credit short it says "Not enough
// credits" with "OK" and the top-up link. Closing it in any way but "Yes" buys nothing.
TEST_F (PackPurchaseWindowThreadedTest, TheDialogOffersThePurchaseOnlyWithEnoughCredits)
{
    auto window = access();

    struct Case
    {
        const char* name;
        int shortBy;
        std::function<void (PackConfirmation&)> close;
    };

    const Case cases[] = {
        { "exactly enough, No", 0, [] (PackConfirmation& dialog) { dialog.noButton.triggerClick(); } },
        { "exactly enough, Escape", 0, [] (PackConfirmation& dialog) { EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); } },
        { "one short, OK", 1, [] (PackConfirmation& dialog) { dialog.yesButton.triggerClick(); } },
        { "one short, Escape", 1, [] (PackConfirmation& dialog) { EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setDemoCredits (*service, price - c.shortBy);
        clearRequests();

        auto& dialog = openDialog();
        const auto enough = c.shortBy == 0;
        EXPECT_FALSE (window.downloadRunning());
        EXPECT_EQ (dialog.getBounds(), editor->getLocalBounds());
        EXPECT_EQ (dialog.notEnoughCredits, ! enough);
        EXPECT_EQ (dialog.noButton.isVisible(), enough);
        EXPECT_TRUE (dialog.yesButton.isVisible());
        EXPECT_EQ (dialog.yesButton.getButtonText(), enough ? "Yes" : "OK");
        EXPECT_EQ (dialog.topUpLink.isVisible(), ! enough);
        EXPECT_EQ (dialog.topUpLink.getURL().toString (false), service->origin() + "/commerce/credit/");

        // The price first, then the balance.
        const auto asked = requests ("/api/v1/*");
        ASSERT_EQ (asked.size(), 2);
        EXPECT_EQ (asked[0]["path"].toString(), packPath());
        EXPECT_EQ (asked[0]["query_string"].toString(), "quote=1");
        EXPECT_EQ (asked[1]["path"].toString(), juce::String (accountPath));

        c.close (dialog);
        ASSERT_TRUE (pumpUntil ([&] { return window.packConfirmation() == nullptr; }));
        ASSERT_TRUE (waitForBackgroundJobs());
        EXPECT_FALSE (window.downloadRunning());
        EXPECT_EQ (requestsOf (*service, packPath(), "POST").size(), 0) << "nothing was bought";
        EXPECT_EQ (serviceCredits (*service), price - c.shortBy);
        EXPECT_FALSE (packRow().sound.owned);
    }
}

// "Yes" buys the pack at the quoted price and saves its archive; the row shows the pack owned
// and the credits are read again.
TEST_F (PackPurchaseWindowThreadedTest, ConfirmingBuysAndSavesThePack)
{
    auto window = access();
    setDemoCredits (*service, price);
    auto& dialog = openDialog();
    // The purchase is held until the running download has been looked at.
    ASSERT_TRUE (service->holdRequests (packPath(), faultJson (R"({"method": "POST"})")));
    dialog.yesButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return window.downloadRunning(); }));
    EXPECT_EQ (window.packConfirmation(), nullptr);
    const auto progress = window.downloadProgress();
    ASSERT_NE (progress, nullptr);
    EXPECT_FALSE (window.statusLabel().isVisible());
    EXPECT_EQ (window.statusLabel().getText(), "Downloading " + packRow().sound.title + "...");
    ASSERT_TRUE (service->releaseHeld (packPath()));

    ASSERT_TRUE (pumpUntil ([&] { return ! window.downloadRunning(); }, 30000));
    ASSERT_TRUE (waitForBackgroundJobs());

    const auto bought = requestsOf (*service, packPath(), "POST");
    ASSERT_EQ (bought.size(), 1);
    EXPECT_EQ (formValue (bought[0], "credits"), juce::String (price));
    EXPECT_EQ (window.statusLabel().getText(), "Pack saved to Downloads/Talvoren Sounds.");
    EXPECT_TRUE (window.statusLabel().isVisible());
    EXPECT_EQ (progress->load(), 0.99);
    EXPECT_TRUE (findDownloadedPack (packRow().sound.id).existsAsFile());

    auto& row = packRow();
    EXPECT_TRUE (row.sound.owned);
    EXPECT_EQ (row.sound.ownedSampleCount, row.sound.sampleCount);
    EXPECT_TRUE (row.packArchiveSaved);
    EXPECT_TRUE (row.fullPackButton.isEnabled());
    EXPECT_EQ (window.accountCredits(), 0);
    EXPECT_EQ (serviceCredits (*service), 0);
}

// The balance changed between the quote and "Yes": the service answers 402, the window says why
// and opens the "Not enough credits" form, and the header shows the balance the service reports.
TEST_F (PackPurchaseWindowThreadedTest, APurchaseRefusedFor402OpensTheNotEnoughCreditsForm)
{
    auto window = access();
    setDemoCredits (*service, price);
    auto& dialog = openDialog();
    setDemoCredits (*service, price - 1);
    dialog.yesButton.triggerClick();

    // The refusal can come back within one turn of the message loop, so the wait is for its form.
    ASSERT_TRUE (pumpUntil ([&] { return window.packConfirmation() != nullptr && window.packConfirmation()->notEnoughCredits; }));
    EXPECT_FALSE (window.downloadRunning());
    ASSERT_TRUE (waitForBackgroundJobs());

    ASSERT_EQ ((int) requestsOf (*service, packPath(), "POST")[0]["status"], 402);
    EXPECT_EQ (window.statusLabel().getText(), "Not enough credits. This pack costs " + juce::String (price)
                                                   + " credits and you have " + juce::String (price - 1) + ".");
    ASSERT_NE (window.packConfirmation(), nullptr);
    auto& refused = *window.packConfirmation();
    EXPECT_TRUE (refused.notEnoughCredits);
    EXPECT_FALSE (refused.noButton.isVisible());
    EXPECT_EQ (refused.yesButton.getButtonText(), "OK");
    EXPECT_FALSE (packRow().sound.owned);
    EXPECT_EQ (window.accountCredits(), price - 1) << "the balance the service reports";
    EXPECT_EQ (serviceCredits (*service), price - 1);
    EXPECT_TRUE (downloadedNames().isEmpty());

    refused.yesButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return window.packConfirmation() == nullptr; }));
    ASSERT_TRUE (waitForBackgroundJobs());
    EXPECT_FALSE (window.downloadRunning());
    EXPECT_EQ (requestsOf (*service, packPath(), "POST").size(), 1);
}

// The dialog takes the keyboard focus when it opens, so Escape reaches it at once; Escape closes
// it only without shift, ctrl or alt. It also takes every click in the window.
TEST_F (PackPurchaseWindowThreadedTest, EscapeWithAModifierKeepsTheDialogWithFocusOnWindow)
{
    auto window = access();
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->toFront (true);
    ASSERT_TRUE (pumpUntil ([this]
    {
        editor->getPeer()->grabFocus();
        return editor->getPeer()->isFocused();
    })) << "the window manager never gave the test window the focus";

    auto& dialog = openDialog();
    EXPECT_TRUE (dialog.hasKeyboardFocus (false));
    EXPECT_EQ (editor->getComponentAt (juce::Point<int> (20, editor->getHeight() / 2)), &dialog);
    auto* peer = editor->getPeer();

    for (const auto modifier : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
    {
        EXPECT_FALSE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, modifier, 0)));
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey, modifier, 0));
        pumpFor (30);
        EXPECT_EQ (window.packConfirmation().get(), &dialog);
    }

    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (pumpUntil ([&] { return window.packConfirmation() == nullptr; }));
    EXPECT_EQ (requestsOf (*service, packPath(), "POST").size(), 0);
}

// The card is centred and at most 460 px wide; its buttons sit at its lower right.
TEST_F (PackPurchaseWindowThreadedTest, TheDialogsCardAndButtonsAtEachSize)
{
    setDemoCredits (*service, price - 1);
    auto& dialog = openDialog();

    const std::tuple<int, int, juce::Rectangle<int>> sizes[] = {
        { 560, 620, { 50, 190, 460, 240 } },
        { 561, 621, { 50, 190, 460, 240 } },
        { 980, 720, { 260, 240, 460, 240 } },
        { 1400, 1000, { 470, 380, 460, 240 } },
    };

    const auto font = access().lookAndFeel().makeFont (16.0f, false);

    for (const auto& [width, height, card] : sizes)
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        editor->setSize (width, height);
        EXPECT_EQ (dialog.getBounds(), editor->getLocalBounds());
        EXPECT_EQ (dialog.card, card);
        EXPECT_EQ (dialog.yesButton.getBounds(), juce::Rectangle<int> (card.getRight() - 132, card.getY() + 158, 100, 50));
        EXPECT_EQ (dialog.noButton.getBounds(), juce::Rectangle<int> (card.getRight() - 244, card.getY() + 158, 100, 50));
        EXPECT_EQ (dialog.topUpLink.getBounds(),
                   juce::Rectangle<int> (card.getX() + 32 + juce::roundToInt (font.getStringWidthFloat ("Please go to ")),
                                         card.getY() + 132, (int) std::ceil (font.getStringWidthFloat ("Settings")) + 2, 22));
    }

    editor->setSize (560, 620);
    EXPECT_EQ (dialog.yesButton.getBounds(), juce::Rectangle<int> (378, 348, 100, 50));
    EXPECT_EQ (dialog.noButton.getBounds(), juce::Rectangle<int> (266, 348, 100, 50));
}

// A sign-out, or a sign-out and a new sign-in, while the price is being asked: its answer only
// ends the quote (no dialog, no text).
TEST_F (PackPurchaseWindowThreadedTest, AnAccountChangeDuringTheQuoteDropsItsAnswer)
{
    auto window = access();

    struct Case
    {
        const char* name;
        const char* quoteFault;
        bool signBackIn;
    };

    const Case cases[] = {
        { "sign-out, price quoted", R"({"method": "GET", "times": 1})", false },
        { "sign-out and sign-in, quote failed", R"({"method": "GET", "status": 503, "times": 1})", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (! window.catalogueClient().isSignedIn())
        {
            window.showSignIn();
            typeIntoSignInPanel (*window.signInPanel(), demoEmail, demoPassword);
            window.signInPanel()->submit();
            ASSERT_TRUE (pumpUntil ([&] { return window.signInPanel() == nullptr; }));
            ASSERT_TRUE (waitForBackgroundJobs());
            window.setResultKind (true);
            ASSERT_TRUE (pumpUntil ([&] { return ! window.searchInFlight(); }));
        }

        // Held until the account has changed; the rows go with the sign-out, so the path is kept.
        const auto quotePath = packPath();
        ASSERT_TRUE (service->holdRequests (quotePath, faultJson (c.quoteFault)));
        clearRequests();

        packRow().fullPackButton.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return window.downloadRunning(); }));
        ASSERT_TRUE (pumpUntil ([&] { return requestCount (quotePath) == 1; }));

        window.signOut();

        if (c.signBackIn)
        {
            window.showSignIn();
            typeIntoSignInPanel (*window.signInPanel(), demoEmail, demoPassword);
            window.signInPanel()->submit();
            ASSERT_TRUE (pumpUntil ([&] { return window.signInPanel() == nullptr; }));
        }

        ASSERT_TRUE (service->releaseHeld (quotePath));
        ASSERT_TRUE (pumpUntil ([&] { return ! window.downloadRunning(); }, 20000));
        ASSERT_TRUE (waitForBackgroundJobs());
        EXPECT_EQ (window.packConfirmation(), nullptr);
        EXPECT_NE (window.statusLabel().getText(), juce::String (connectionText));
        EXPECT_NE (window.statusLabel().getText(), "Cannot get pack cost. Please sign in and try again.");
        EXPECT_EQ (requestsOf (*service, packPath(), "POST").size(), 0);
        ASSERT_TRUE (service->clearFaults());
    }
}

// Two quick clicks on "Yes" buy the pack once; the full-pack button does nothing while the
// download runs.
TEST_F (PackPurchaseWindowThreadedTest, ADoubleClickOnYesBuysThePackOnce)
{
    auto window = access();
    setDemoCredits (*service, price * 2);
    ASSERT_TRUE (service->holdRequests (packPath(), faultJson (R"({"method": "POST"})")));

    auto& dialog = openDialog();
    dialog.yesButton.triggerClick();
    dialog.yesButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return window.downloadRunning(); }));

    ASSERT_EQ (quoteRequests(), 1);
    packRow().fullPackButton.triggerClick();
    pumpFor (100);
    EXPECT_EQ (window.packConfirmation(), nullptr);
    EXPECT_EQ (quoteRequests(), 1) << "no second quote while downloading";
    ASSERT_TRUE (service->releaseHeld (packPath()));

    ASSERT_TRUE (pumpUntil ([&] { return ! window.downloadRunning(); }, 30000));
    ASSERT_TRUE (waitForBackgroundJobs());
    EXPECT_EQ (requestsOf (*service, packPath(), "POST").size(), 1);
    EXPECT_EQ (serviceCredits (*service), price);
    EXPECT_EQ (window.accountCredits(), price);
}

} // namespace talvoren

// Writes pictures of the window in its main states into TESSUN_SCREENSHOT_DIR, for a person to
// look at. Pop-ups that open in windows of their own are drawn onto the picture where they sit.

#include "../EditorTestRig.h"
#include "../PopUpTestSupport.h"

#include "catalogue/DownloadsFolder.h"
#include "catalogue/MediaCache.h"
#include "jobs/BackgroundJob.h"

namespace talvoren
{
using namespace testsupport;

namespace
{
juce::File screenshotFolder()
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("TESSUN_SCREENSHOT_DIR", "screenshots");
    return juce::File::getCurrentWorkingDirectory().getChildFile (folder);
}

/** The window, with every pop-up on the desktop (menus, call-out boxes) drawn where it is. */
juce::Image pictureOf (juce::Component& window)
{
    auto picture = window.createComponentSnapshot (window.getLocalBounds());
    juce::Graphics g (picture);
    const auto origin = window.getScreenPosition();

    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
    {
        auto* popup = juce::Desktop::getInstance().getComponent (i);

        if (popup == &window || ! popup->isVisible() || popup->getWidth() <= 0)
            continue;

        const auto where = popup->getScreenPosition() - origin;
        g.drawImageAt (popup->createComponentSnapshot (popup->getLocalBounds()), where.x, where.y);
    }

    return picture;
}

void save (juce::Component& window, const juce::String& name)
{
    auto folder = screenshotFolder();
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream (pictureOf (window), out);
}

/** Waits until every artwork of the rows has been fetched and handed to them. */
void waitForArtwork (EditorTestAccess window)
{
    waitForBackgroundJobs();
    pumpFor (100);
    juce::ignoreUnused (window);
}
} // namespace

class WindowScreenshots : public EditorTest
{
protected:
    // On the desktop, so menus and call-out boxes open as they do for a user; the pointer is
    // moved out of the way so that no row shows as hovered.
    TessunAudioProcessorEditor& openWindow (bool waitForFirstSearch = true)
    {
        auto& window = EditorTest::openWindow (waitForFirstSearch);
        window.setTopLeftPosition (0, 0);
        window.addToDesktop (0);
        window.setVisible (true);
        // The emptied host frame is a window on the desktop too: left visible, it would be
        // drawn over the picture like a pop-up.
        hostFrame->setVisible (false);
        juce::Desktop::setMousePosition ({ 1590, 1190 });
        pumpFor (100);
        return window;
    }

    void showSize (int width, int height, const juce::String& name)
    {
        editor->setSize (width, height);
        pumpFor (50);
        save (*editor, name);
    }

    /** As a window manager that holds the window to this size: the window asks once for a size
        it allows (taking it here, with no host around it), is held again and stays inside. */
    void showHeldSize (int width, int height, const juce::String& name)
    {
        editor->setSize (width, height);
        pumpFor (50);
        editor->setSize (width, height);
        pumpFor (50);
        save (*editor, name);
    }

    void waitForSearch()
    {
        pumpUntil ([this] { return ! access().searchInFlight(); });
        waitForArtwork (access());
    }
};

TEST_F (WindowScreenshots, OpeningAndLimitSizes)
{
    openWindow();
    waitForArtwork (access());
    showSize (980, 720, "window-980x720");
    showSize (560, 620, "window-560x620");
    showSize (1400, 1000, "window-1400x1000");
    showHeldSize (980, 580, "window-held-980x580");
    showHeldSize (600, 400, "window-held-600x400");
}

TEST_F (WindowScreenshots, PlaceholderRowsBeforeTheFirstAnswer)
{
    service->setFault (juce::JSON::parse (R"({"path": "/api/v1/samples/search/", "delay_ms": 400})"));
    openWindow (false);
    save (*editor, "placeholder-rows");
}

TEST_F (WindowScreenshots, ResultListStates)
{
    openWindow();
    waitForArtwork (access());
    save (*editor, "results-page-1");

    auto window = access();
    window.setResultKind (true);
    waitForSearch();
    save (*editor, "pack-list");

    window.openPack (window.resultRows()[0]->sound);
    waitForSearch();
    save (*editor, "open-pack");

    window.searchBox().setText ("no such sound anywhere", false);
    window.beginSearch (1);
    waitForSearch();
    save (*editor, "empty-list");

    window.searchBox().clear();
    window.setResultKind (false);
    waitForSearch();
    editor->setSize (700, 720);
    pumpFor (50);
    save (*editor, "narrow-window");
}

TEST_F (WindowScreenshots, FilterStates)
{
    openWindow();
    auto window = access();
    // Menus and call-out boxes close themselves while the window lacks the focus, which follows
    // the pointer: it rests in the window's bottom-right corner, where no control is.
    ASSERT_TRUE (showOnDesktopWithFocus (*editor, { 0, 0 }, { 968, 704 }));
    pumpUntil ([&] { return window.filterOptions().ok; });

    // Deep House in C minor: a few sounds of the local catalogue.
    window.genreFilter().applyChoice (2);
    window.keyFilter().tonic = "1";
    window.keyFilter().quality = "2";
    window.keyFilter().updateText();
    window.beginSearch (1);
    waitForSearch();
    save (*editor, "filters-two-active");

    window.filtersButton().triggerClick();
    pumpUntil ([&] { return ! window.showFilters(); });
    waitForSearch();
    save (*editor, "filters-hidden-two-active");

    window.filtersButton().triggerClick();
    pumpUntil ([&] { return window.showFilters(); });
    window.labelFilter().applyChoice (12);   // Ixa, the label of those sounds
    waitForSearch();
    window.labelFilter().showChoices();
    ASSERT_TRUE (pumpUntil ([&] { return openMenuIn (*editor) != nullptr; })) << "the menu never opened";
    save (*editor, "multi-select-menu");
    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([&] { return openMenuIn (*editor) == nullptr; });

    window.keyFilter().showKeyPanel();
    ASSERT_TRUE (pumpUntil ([] { return openCallOuts().size() == 1; }));
    save (*editor, "key-panel");
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pumpUntil ([] { return openCallOuts().empty(); });

    window.bpmModeBox().setSelectedId (3, juce::sendNotificationSync);
    waitForSearch();
    ASSERT_EQ (openCallOuts().size(), 1u) << "the tempo pop-up closed";
    save (*editor, "tempo-popup");
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pumpUntil ([] { return openCallOuts().empty(); });
}

TEST_F (WindowScreenshots, AccountStates)
{
    openWindow();
    waitForArtwork (access());
    auto window = access();

    window.showSignIn();
    pumpFor (100);
    save (*editor, "sign-in-panel");
    showSize (560, 620, "sign-in-panel-560x620");
    editor->setSize (980, 720);

    // The request waits at the service, so the busy panel can be seen.
    service->setFault (juce::JSON::parse (R"({"path": "/api-token-auth/", "delay_ms": 600})"));
    window.signInPanel()->emailEditor.setText ("demo@talvoren.test");
    window.signInPanel()->passwordEditor.setText ("wrong password");
    window.signInPanel()->submit();
    pumpFor (100);
    save (*editor, "sign-in-busy");

    pumpUntil ([&] { return window.signInPanel() == nullptr || ! window.signInPanel()->busy; });
    service->clearFaults();
    pumpFor (100);
    save (*editor, "sign-in-failed");

    window.signInPanel()->passwordEditor.setText ("tessun-demo");
    window.signInPanel()->submit();
    pumpUntil ([&] { return window.accountCredits() >= 0; });
    waitForSearch();
    save (*editor, "signed-in");

    // The update link as a newer release on the service shows it.
    service->control ("POST", "/__test/release",
                      juce::JSON::parse (R"({"latest_version": "0.2.0", "message": "New version available. Please Upgrade!"})"));
    window.nextUpdateCheckMs() = 0.0;
    pumpUntil ([&] { return window.updateLink().isVisible(); });
    pumpFor (50);
    save (*editor, "update-link");

    showSize (560, 620, "signed-in-560x620");
}

TEST_F (WindowScreenshots, DownloadStates)
{
    storeSignedInToken();
    openWindow();
    auto window = access();
    pumpUntil ([&] { return window.accountCredits() >= 0; });
    waitForArtwork (access());

    // A real download whose file the service holds back for a while, sent without a length:
    // "Downloading..." and the sweeping block, the row's busy dots.
    auto* row = window.resultRows()[1].get();
    const auto filePath = "/api/v1/commerce/download/" + juce::String (row->sound.id) + "/";
    auto fault = juce::JSON::parse (R"({"method": "GET", "delay_ms": 1500, "chunked": true})");
    fault.getDynamicObject()->setProperty ("path", filePath);
    service->setFault (fault);
    row->downloadButton.triggerClick();
    pumpUntil ([&] { return window.downloadRunning(); });
    pumpFor (300);
    save (*editor, "download-unknown-length");

    // The same download as it paints a known length half received.
    const auto running = window.downloadProgress();
    window.downloadProgress() = std::make_shared<std::atomic<double>> (0.5);
    editor->repaint();
    pumpFor (50);
    save (*editor, "download-half");
    window.downloadProgress() = running;

    pumpUntil ([&] { return ! window.downloadRunning(); }, 30000);
    waitForBackgroundJobs();
    pumpFor (50);
    save (*editor, "download-saved");

    // A purchase whose file could not be saved: owned, amber arrow, the retry text.
    auto* failed = window.resultRows()[3].get();
    fault = juce::JSON::parse (R"({"method": "GET", "body": "drop"})");
    fault.getDynamicObject()->setProperty ("path", "/api/v1/commerce/download/" + juce::String (failed->sound.id) + "/");
    service->setFault (fault);
    failed->downloadButton.triggerClick();
    pumpUntil ([&] { return window.downloadRunning(); });
    pumpUntil ([&] { return ! window.downloadRunning(); }, 30000);
    waitForBackgroundJobs();
    pumpFor (50);
    save (*editor, "download-not-saved");
    service->clearFaults();

    window.setResultKind (true);
    waitForSearch();
    window.downloadSample (window.resultRows()[0]->sound);
    pumpUntil ([&] { return window.packConfirmation() != nullptr; });
    pumpFor (50);
    save (*editor, "pack-dialog");
    showSize (560, 620, "pack-dialog-560x620");
    editor->setSize (980, 720);

    window.packConfirmation()->onChoice (false);
    pumpFor (50);

    // Without credits, as the header shows them after a fresh read of the account.
    service->control ("POST", "/__test/accounts",
                      juce::JSON::parse (R"({"email": "demo@talvoren.test", "password": "tessun-demo", "credits": 0, "token": "window-test-token"})"));
    window.refreshAccount();
    pumpUntil ([&] { return window.accountCredits() == 0; });
    window.downloadSample (window.resultRows()[0]->sound);
    pumpUntil ([&] { return window.packConfirmation() != nullptr; });
    pumpFor (50);
    save (*editor, "pack-dialog-not-enough-credits");

    window.packConfirmation()->onChoice (false);
    pumpFor (50);
}

TEST_F (WindowScreenshots, PlayingRow)
{
    openWindow();
    waitForArtwork (access());
    auto window = access();
    auto* row = window.resultRows()[2].get();
    window.togglePreview (row, 0.0);
    pumpUntil ([&] { return row->isPlaying; });
    processor->seekPreview (0.4);
    window.tick();
    save (*editor, "playing-row");
}

// The row's download states side by side: not owned, owned with the file missing, owned with
// the file on disk, busy; a playing row, one chosen with the keys; packs partly owned and saved.
TEST_F (WindowScreenshots, RowStates)
{
    openWindow();
    auto window = access();
    std::vector<Sound> sounds;

    for (size_t i = 0; i < 6; ++i)
        sounds.push_back (window.resultRows()[i]->sound);

    sounds[1].owned = true;
    sounds[2].owned = true;
    sounds[2].title = "Owned, file on disk";
    sounds[1].title = "Owned, file missing";
    sounds[0].title = "Not owned, " + juce::String (sounds[0].creditCost) + " credit(s)";
    sounds[3].title = "Downloading";
    sounds[4].title = "Playing";
    sounds[5].title = "Chosen with the keys";
    auto folder = downloadsFolder();
    folder.createDirectory();
    folder.getChildFile (sampleFileName (sounds[2].id, "on-disk.wav")).replaceWithText ("RIFF");

    auto partly = sounds[0];
    partly.isPack = true;
    partly.id = partly.packId = 1;
    partly.title = "Pack, 3 of 20 samples owned";
    partly.sampleCount = 20;
    partly.ownedSampleCount = 3;
    partly.owned = false;
    auto saved = partly;
    saved.id = saved.packId = 2;
    saved.title = "Pack, archive saved";
    saved.owned = true;
    folder.getChildFile (packFileName (2, "saved.zip")).replaceWithText ("PK");
    sounds.push_back (partly);
    sounds.push_back (saved);

    window.setResults (sounds);
    editor->setSize (980, 1000);
    waitForArtwork (window);

    auto& rows = window.resultRows();
    rows[3]->setDownloading (true);
    rows[4]->setPreviewState (true, 0.4);
    rows[5]->keyboardMode = rows[5]->keyboardSelected = true;

    for (auto& row : rows)
        row->keyboardMode = true;

    rows[6]->updateDownloadState();
    rows[7]->updateDownloadState();
    editor->repaint();
    pumpFor (100);
    save (*editor, "row-states");
}

} // namespace talvoren

namespace talvoren
{
using namespace testsupport;

TEST_F (WindowScreenshots, PreviewControlStates)
{
    // The sixth row's preview is a web page; it is set before anything can warm the cache with it.
    service->setFault (juce::JSON::parse (R"({"path": "/media/previews/1393.mp3", "body": "non-json"})"));
    openWindow();
    waitForArtwork (access());
    auto window = access();
    auto& rows = window.resultRows();
    ASSERT_EQ (rows[5]->sound.previewUrl.getSubPath(), "media/previews/1393.mp3");

    // Stepped onto the second row with the Down key: the keyboard highlight on the row that plays.
    rows[0]->keyPressed (juce::KeyPress (juce::KeyPress::downKey), rows[0].get());
    pumpUntil ([&] { return rows[1]->isPlaying; });
    processor->seekPreview (0.25);
    pumpFor (100);
    save (*editor, "preview-keyboard-selected");

    // Every preview control away from its default, and a row playing at 60 %.
    window.keyboardSelecting() = false;

    for (auto& row : rows)
        row->keyboardMode = row->keyboardSelected = false;

    window.pitchButton().triggerClick();
    for (int i = 0; i < 3; ++i)
        window.pitchButton().keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    window.tempoSyncButton().triggerClick();
    window.repeatModeBox().setSelectedId (3, juce::sendNotificationSync);
    window.volumeSlider().setValue (0.5, juce::sendNotificationSync);
    window.seekInRow (rows[3].get(), 0.6);
    pumpUntil ([&] { return rows[3]->isPlaying; });
    processor->seekPreview (0.6);
    pumpFor (100);
    save (*editor, "preview-controls-changed");

    // A preview that does not decode: its text on the status line, the row not playing.
    window.togglePreview (rows[5].get(), 0.0);
    pumpUntil ([&] { return window.statusLabel().getText() == "That audio preview could not be loaded."; });
    pumpFor (100);
    save (*editor, "preview-failed");
}

} // namespace talvoren

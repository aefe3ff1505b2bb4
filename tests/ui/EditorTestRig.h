#pragma once

#include <gtest/gtest.h>

#include "catalogue/DownloadsTestHome.h"
#include "processor/TessunAudioProcessor.h"
#include "support/LocalService.h"
#include "support/MessagePump.h"
#include "ui/TessunAudioProcessorEditor.h"
#include "ui/widgets/PackConfirmation.h"
#include "ui/widgets/ResultRow.h"
#include "ui/widgets/SignInPanel.h"

#include <functional>
#include <memory>

namespace talvoren
{

/** The window's private state, for the window tests. */
struct EditorTestAccess
{
    explicit EditorTestAccess (TessunAudioProcessorEditor& e) : editor (e) {}

    TessunAudioProcessorEditor& editor;

#define TESSUN_EDITOR_MEMBER(name) auto& name() { return editor.name; }
    TESSUN_EDITOR_MEMBER (keyboardSelecting)
    TESSUN_EDITOR_MEMBER (searchLoadingShown)
    TESSUN_EDITOR_MEMBER (keyboardSelectMousePosition)
    TESSUN_EDITOR_MEMBER (showFilters)
    TESSUN_EDITOR_MEMBER (filtersButton)
    TESSUN_EDITOR_MEMBER (setBpmButton)
    TESSUN_EDITOR_MEMBER (sessionId)
    TESSUN_EDITOR_MEMBER (activitySequence)
    TESSUN_EDITOR_MEMBER (windowSessionStarted)
    TESSUN_EDITOR_MEMBER (windowOpened)
    TESSUN_EDITOR_MEMBER (nextHeartbeatMs)
    TESSUN_EDITOR_MEMBER (nextUpdateCheckMs)
    TESSUN_EDITOR_MEMBER (lookAndFeel)
    TESSUN_EDITOR_MEMBER (packConfirmation)
    TESSUN_EDITOR_MEMBER (catalogueClient)
    TESSUN_EDITOR_MEMBER (logoButton)
    TESSUN_EDITOR_MEMBER (updateLink)
    TESSUN_EDITOR_MEMBER (accountEmail)
    TESSUN_EDITOR_MEMBER (accountCredits)
    TESSUN_EDITOR_MEMBER (signInButton)
    TESSUN_EDITOR_MEMBER (accountLabel)
    TESSUN_EDITOR_MEMBER (accountGeneration)
    TESSUN_EDITOR_MEMBER (downloadRunning)
    TESSUN_EDITOR_MEMBER (downloadProgress)
    TESSUN_EDITOR_MEMBER (searchBox)
    TESSUN_EDITOR_MEMBER (clearSearchButton)
    TESSUN_EDITOR_MEMBER (soundsButton)
    TESSUN_EDITOR_MEMBER (packsButton)
    TESSUN_EDITOR_MEMBER (packTitleButton)
    TESSUN_EDITOR_MEMBER (backToPacksButton)
    TESSUN_EDITOR_MEMBER (returnToPackButton)
    TESSUN_EDITOR_MEMBER (typeFilter)
    TESSUN_EDITOR_MEMBER (genreFilter)
    TESSUN_EDITOR_MEMBER (instrumentFilter)
    TESSUN_EDITOR_MEMBER (keyFilter)
    TESSUN_EDITOR_MEMBER (bpmModeBox)
    TESSUN_EDITOR_MEMBER (bpmSlider)
    TESSUN_EDITOR_MEMBER (labelFilter)
    TESSUN_EDITOR_MEMBER (sortBox)
    TESSUN_EDITOR_MEMBER (clearFiltersButton)
    TESSUN_EDITOR_MEMBER (clearFilterButtons)
    TESSUN_EDITOR_MEMBER (tempoSyncButton)
    TESSUN_EDITOR_MEMBER (pitchButton)
    TESSUN_EDITOR_MEMBER (repeatModeBox)
    TESSUN_EDITOR_MEMBER (filterOptions)
    TESSUN_EDITOR_MEMBER (resultsViewport)
    TESSUN_EDITOR_MEMBER (resultsContent)
    TESSUN_EDITOR_MEMBER (resultRows)
    TESSUN_EDITOR_MEMBER (playingRow)
    TESSUN_EDITOR_MEMBER (previewRequestCounter)
    TESSUN_EDITOR_MEMBER (preparedPreviews)
    TESSUN_EDITOR_MEMBER (searchGeneration)
    TESSUN_EDITOR_MEMBER (signInPanel)
    TESSUN_EDITOR_MEMBER (lastHostBpm)
    TESSUN_EDITOR_MEMBER (packsMode)
    TESSUN_EDITOR_MEMBER (currentPackId)
    TESSUN_EDITOR_MEMBER (currentPackTitle)
    TESSUN_EDITOR_MEMBER (lastPackId)
    TESSUN_EDITOR_MEMBER (lastPackTitle)
    TESSUN_EDITOR_MEMBER (statusLabel)
    TESSUN_EDITOR_MEMBER (defaultStatusText)
    TESSUN_EDITOR_MEMBER (temporaryStatusText)
    TESSUN_EDITOR_MEMBER (statusExpiryMs)
    TESSUN_EDITOR_MEMBER (firstPageButton)
    TESSUN_EDITOR_MEMBER (previousPageButton)
    TESSUN_EDITOR_MEMBER (nextPageButton)
    TESSUN_EDITOR_MEMBER (lastPageButton)
    TESSUN_EDITOR_MEMBER (pageLabel)
    TESSUN_EDITOR_MEMBER (currentPage)
    TESSUN_EDITOR_MEMBER (totalPages)
    TESSUN_EDITOR_MEMBER (searchInFlight)
    TESSUN_EDITOR_MEMBER (pendingPage)
    TESSUN_EDITOR_MEMBER (volumeSlider)
    TESSUN_EDITOR_MEMBER (emptyResultsLabel)
    TESSUN_EDITOR_MEMBER (bpmPopupBox)
#undef TESSUN_EDITOR_MEMBER

    // The editor's operations, called as its controls and jobs would.
    void tick()                                           { editor.timerCallback(); }
    void beginSearch (int page)                           { editor.beginSearch (page); }
    void showTemporaryStatus (const juce::String& text)   { editor.showTemporaryStatus (text); }
    void setResults (std::vector<Sound> sounds)           { editor.setResults (std::move (sounds)); }
    void setResultKind (bool packs)                       { editor.setResultKind (packs); }
    void openPack (const Sound& pack)                     { editor.openPack (pack); }
    void backToPackResults()                              { editor.backToPackResults(); }
    void returnToLastPack()                               { editor.returnToLastPack(); }
    void applyFilterOptions (FilterOptions options)       { editor.applyFilterOptions (std::move (options)); }
    SearchRequest buildSearchRequest() const              { return editor.buildSearchRequest(); }
    void clearFilter (int index)                          { editor.clearFilter (index); }
    void clearAllFilters()                                { editor.clearAllFilters(); }
    void filterByPublisher (const juce::String& name)     { editor.filterByPublisher (name); }
    void showBpmPopup()                                   { editor.showBpmPopup(); }
    void togglePreview (ResultRow* row, double fraction)  { editor.togglePreview (row, fraction); }
    void seekInRow (ResultRow* row, double fraction)      { editor.seekInRow (row, fraction); }
    void selectAdjacentRow (ResultRow* row, int delta)    { editor.selectAdjacentRow (row, delta); }
    void stopPlayingRow()                                 { editor.stopPlayingRow(); }
    void downloadSample (const Sound& sound)              { editor.downloadSample (sound); }
    void downloadPack (const Sound& pack, int credits)    { editor.downloadPack (pack, credits); }
    void showSignIn()                                     { editor.showSignIn(); }
    void signOut()                                        { editor.signOut(); }
    void refreshAccount()                                 { editor.refreshAccount(); }
    void reportActivity (const juce::String& event)       { editor.reportActivity (event); }
    void checkForUpdate()                                 { editor.checkForUpdate(); }
    void applyReleaseInfo (const ReleaseInfo& release)    { editor.applyReleaseInfo (release); }
    void stopTimer()                                      { editor.stopTimer(); }
    void startFetchedPreview (juce::int64 request, double fraction, TessunAudioProcessor::PreparedPreview prepared) { editor.startFetchedPreview (request, fraction, std::move (prepared)); }
    void updateBpmControls()                              { editor.updateBpmControls(); }
};

namespace testsupport
{

/** Waits until no background job of the window is running any more. */
bool waitForBackgroundJobs (int timeoutMs = 30000);

/** A mouse event at `position` (the component's coordinates), pressed at `downPosition`. */
juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                             juce::Point<float> downPosition, juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                             int clicks = 1);

/** Presses and releases the mouse at the centre of a component, through its own handlers. */
void click (juce::Component& component);

/** Stands in for the host's window and the wrapper component that holds the editor in it: on
    the desktop at the screen's top left, it gives the editor its own size when the host resizes
    it, and, as a host that grants every request, takes the size the editor asks for (counted in
    sizeRequests). While it sizes the editor, the editor's own size changes reach no host. A
    window manager that holds the window to windowManagerMaxHeight (a short screen, a docked
    panel) then passes the clamped size back, from a message of its own. */
class HostFrame : public juce::Component
{
public:
    explicit HostFrame (juce::Component& editorToHold);

    /** As a host resizing its window (a window-manager drag), after which the wrapper sizes the editor. */
    void hostResizes (int width, int height) { setSize (width, height); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

    juce::Component& editor;
    juce::Array<juce::Rectangle<int>> sizeRequests;
    int windowManagerMaxHeight = 0;   // 0: the window takes any size

private:
    bool sizingEditor = false, takingRequest = false;
};

/** A window test: the local service for the whole suite (reset before each test), the home
    folder in a temporary folder, and a processor whose windows talk to that service. Windows
    are made as a host makes them and shown in a HostFrame, so they start their work. */
class EditorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { startService(); }
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    /** A suite that needs other service options starts the service itself in its own
        SetUpTestSuite. */
    static void startService (const juce::StringArray& options = {});

    /** Opens the window (closing any open one first) and shows it; once it returns, the stored
        token has been read and the opening jobs have started, and the first search has been
        answered when waitForFirstSearch is set. */
    TessunAudioProcessorEditor& openWindow (bool waitForFirstSearch = true);
    void closeWindow();

    /** Closes the window, then runs the message loop until the loading step that its last search
        armed (500 ms) has fired and found no window, so that nothing of it is left when the
        process ends (the sanitizer build counts it as a leak). */
    void closeWindowAndWaitOutItsLoadingStep();

    /** Creates the window as a host does that only asks whether there is one: never shown. */
    TessunAudioProcessorEditor& createUnshownWindow();

    /** Shows the created window in a host frame, as a host opening its window does. */
    void showWindow();

    /** Hides or shows again the host's window, keeping the editor. */
    void setHostWindowVisible (bool visible);

    EditorTestAccess access() { return EditorTestAccess (*editor); }

    /** Requests the service logged for a path (exact, or a prefix ending in "*"). */
    juce::var requests (const juce::String& path) { return service->requests (path); }
    int requestCount (const juce::String& path) { return requests (path).size(); }

    /** Stores a token of an account the service knows, so the next window opens signed in. */
    void storeSignedInToken();

    static inline std::unique_ptr<LocalService> service;
    std::unique_ptr<ScopedTemporaryHome> home;
    std::unique_ptr<TessunAudioProcessor> processor;
    std::unique_ptr<TessunAudioProcessorEditor> editor;
    std::unique_ptr<HostFrame> hostFrame;
};

} // namespace testsupport
} // namespace talvoren

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "catalogue/CatalogueClient.h"
#include "catalogue/ServiceEndpoint.h"
#include "processor/TessunAudioProcessor.h"
#include "jobs/SerialJobQueue.h"
#include "ui/ShowingWatcher.h"
#include "ui/WindowSizeRules.h"
#include "ui/PreparedPreviewCache.h"
#include "ui/lookandfeel/TalvorenLookAndFeel.h"
#include "ui/widgets/ClearFilterButton.h"
#include "ui/widgets/KeyFilterButton.h"
#include "ui/widgets/MultiSelectFilter.h"
#include "ui/widgets/PageNavigationButton.h"
#include "ui/widgets/PitchDragButton.h"

namespace talvoren
{

class PackConfirmation;
class ResultRow;
class SignInPanel;
template <typename Owner> class JobReply;

/** The plug-in window: the catalogue browser with its search, filters, result rows, preview
    controls, account and downloads. It lives while the host shows the window; the processor keeps
    the preview and the settings across windows.

    Hosts build editors they never show and hide windows whose editors they keep, so the window's
    session (the stored token, its network work and the "open" report) starts when the editor is
    first shown on screen, and a preview pauses whenever it stops being shown (EditorShowing.cpp).

    Everything here runs on the message thread. Network, disk-heavy and decoding work runs on
    background jobs (BackgroundJob.h) whose results are dropped once the window has gone or their
    guard has moved on: the search generation, the account generation or the preview request
    counter. The class is split over several files, one per road: the shell (this header's .cpp),
    layout and painting, search, filters, preview, account, downloads and activity. */
class TessunAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   private juce::Timer
{
public:
    explicit TessunAudioProcessorEditor (TessunAudioProcessor&);
    ~TessunAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    // Construction (shell).
    void setupHeader();
    void setupResultKindControls();
    void setupFilterBar();
    void setupPreviewControls();
    void setupResultList();
    void setupFooter();

    // Being shown and hidden.
    void showingChanged (bool shown);
    void startWindowSession();
    void finishOpening (juce::int64 generation, const juce::String& storedToken);
    void pausePreviewWhileHidden();

    // Layout and painting.
    void askHostForSize (juce::Point<int> size);
    void layoutWindow (juce::Point<int> size);
    void layoutHeader (juce::Rectangle<int>& area);
    void layoutFooter (juce::Rectangle<int>& area);
    void layoutBody (juce::Rectangle<int> body);
    void layoutFilterGrid (juce::Rectangle<int>& body, int contentWidth);
    void layoutResultList (juce::Rectangle<int> listArea);
    void paintDownloadProgress (juce::Graphics&);
    void paintSpeakerGlyph (juce::Graphics&);

    // Search, paging and the result list.
    /** What the list shows: sounds or packs, the pack open, the pack that ">" returns to. */
    struct ResultView
    {
        bool packs = false;
        juce::int64 packId = 0;
        juce::String packTitle;
        juce::int64 lastPackId = 0;
        juce::String lastPackTitle;
    };

    /** A search as it went out: for which view, with which text and filters. */
    struct AskedSearch
    {
        ResultView view;
        juce::String query;
        SearchRequest request;
    };

    void beginSearch (int page);
    void turnPage (int page);
    void startSearch (AskedSearch search, int page);
    void clearSearchText();
    void finishSearch (juce::int64 generation, const AskedSearch& searched, int page, SearchResult result);
    void showSearchLoading (juce::int64 generation, int page);
    void updatePaging();
    void setResults (std::vector<Sound> sounds);
    void showPlaceholderRows();
    void addResultRow (Sound sound);
    void showTemporaryStatus (const juce::String& text);
    ResultView resultView() const;
    void showResultView (const ResultView& view);
    void setResultKind (bool packs);
    void openPack (const Sound& pack);
    void enterPack (juce::int64 packId, juce::String title);
    void backToPackResults();
    void returnToLastPack();
    void showStatus (const juce::String& text);

    // Filter bar, key and tempo filters.
    SearchRequest buildSearchRequest() const;
    void loadFilterOptions();
    void applyFilterOptions (FilterOptions options);
    void updateActiveFilterMarks();
    void setActiveFilter (juce::Component& control, bool active);
    void clearFilter (int index);
    void clearAllFilters();
    void filterByPublisher (const juce::String& publisher);
    void updateBpmControls();
    void showBpmPopup();
    void closeBpmPopup();
    void resetBpmRangeToEnds();

    // Result rows and previews.
    std::unique_ptr<ResultRow> makeResultRow (Sound sound);
    struct PreviewRequest;
    void togglePreview (ResultRow* row, double startFraction);
    static void fetchPreviewJob (const PreviewRequest& request, const JobReply<TessunAudioProcessorEditor>& reply);
    void startFetchedPreview (juce::int64 requestId, double startFraction,
                              TessunAudioProcessor::PreparedPreview prepared);
    void seekInRow (ResultRow* row, double fraction);
    void selectAdjacentRow (ResultRow* row, int delta);
    void stopPlayingRow();
    void scrollRowIntoView (const ResultRow& row);
    void tempoSyncClicked();
    void repeatModeChanged();
    void volumeChanged();

    // Downloads and pack purchase.
    void downloadSample (const Sound& sound);
    void confirmPackDownload (const Sound& pack);
    void showPackConfirmation (juce::int64 generation, const Sound& pack, const PackQuote& quote,
                               const AccountInfo& account);
    void closePackConfirmation (juce::int64 generation, const Sound& pack, int credits,
                                bool notEnoughCredits, bool confirmed);
    void downloadPack (const Sound& pack, int creditCost);
    void finishSampleDownload (juce::int64 generation, juce::int64 sampleId, const DownloadResult& result);
    void finishPackDownload (juce::int64 generation, juce::int64 packId, const DownloadResult& result);
    void startDownload (juce::int64 itemId, bool pack, const juce::String& title);
    void endDownload();
    void openPackDialog (bool notEnoughCredits, std::function<void (bool)> onChoice);
    template <typename Visit> void forEachRowOf (juce::int64 itemId, bool pack, Visit&& visit);

    // Sign-in and account.
    void showSignIn();
    void beginAuthentication (const juce::String& email, const juce::String& password);
    void finishAuthentication (const SignInResult& result);
    void signOut();
    void refreshAccount();
    void applyAccountInfo (juce::int64 generation, const AccountInfo& info);
    void restartSearchForAccountChange();
    void signInClicked();

    // Activity reports and update check.
    void reportActivity (const juce::String& event);
    void checkForUpdate();
    void applyReleaseInfo (const ReleaseInfo& release);

    //==============================================================================================
    // Members, in the order the destructor relies on (the tooltip window goes first).
    bool keyboardSelecting = false;
    bool searchLoadingShown = false;
    juce::Point<int> keyboardSelectMousePosition;
    bool showFilters = true;
    juce::TextButton filtersButton { "Filters" };
    juce::TextButton setBpmButton { "Set BPM" };
    juce::String sessionId = juce::Uuid().toString();
    int activitySequence = 0;
    bool windowSessionStarted = false;   // first shown: the stored token is being read
    bool windowOpened = false;           // the token has been read and the opening work started
    WindowSizeRules sizeRules;
    juce::Rectangle<int> laidOutArea;    // the size the controls are laid out at (WindowSizeRules)
    SerialJobQueue activityReports;      // the reports reach the service in the order they were made
    double nextHeartbeatMs = 0.0;
    double nextUpdateCheckMs = 0.0;
    TessunAudioProcessor& processor;
    TalvorenLookAndFeel lookAndFeel { true };
    std::unique_ptr<PackConfirmation> packConfirmation;
    CatalogueClient catalogueClient { catalogueServiceUrl() };
    juce::DrawableButton logoButton { "Talvoren", juce::DrawableButton::ImageFitted };
    juce::HyperlinkButton updateLink { "New version available. Please Upgrade!", catalogueServiceUrl() };
    juce::String accountEmail;
    int accountCredits = -1;
    juce::TextButton signInButton;
    juce::Label accountLabel;
    juce::int64 accountGeneration = 0;
    bool downloadRunning = false;
    std::shared_ptr<std::atomic<double>> downloadProgress;
    juce::TextEditor searchBox;
    juce::TextButton clearSearchButton;
    juce::TextButton soundsButton { "Sounds" };
    juce::TextButton packsButton { "Packs" };
    juce::TextButton packTitleButton;
    juce::TextButton backToPacksButton { "<" };
    juce::TextButton returnToPackButton { ">" };
    juce::ComboBox typeFilter;
    MultiSelectFilter genreFilter { "Genre" };
    MultiSelectFilter instrumentFilter { "Instrument" };
    KeyFilterButton keyFilter;
    juce::ComboBox bpmModeBox;
    juce::Slider bpmSlider;
    MultiSelectFilter labelFilter { "Label" };
    juce::ComboBox sortBox;
    juce::TextButton clearFiltersButton { "Clear filters" };
    std::array<ClearFilterButton, 6> clearFilterButtons;
    juce::TextButton tempoSyncButton { "Tempo sync" };
    PitchDragButton pitchButton;
    juce::ComboBox repeatModeBox;
    FilterOptions filterOptions;
    juce::Viewport resultsViewport;
    juce::Component resultsContent;
    std::vector<std::unique_ptr<ResultRow>> resultRows;
    ResultRow* playingRow = nullptr;
    std::shared_ptr<std::atomic<juce::int64>> previewRequestCounter = std::make_shared<std::atomic<juce::int64>> (0);
    std::shared_ptr<PreparedPreviewCache> preparedPreviews = std::make_shared<PreparedPreviewCache>();
    std::atomic<juce::int64> searchGeneration { 0 };
    std::unique_ptr<SignInPanel> signInPanel;
    double lastHostBpm = 120.0;
    bool packsMode = false;
    juce::int64 currentPackId = 0;
    juce::String currentPackTitle;
    juce::int64 lastPackId = 0;
    juce::String lastPackTitle;
    juce::Label statusLabel;
    juce::String defaultStatusText;
    juce::String temporaryStatusText;
    double statusExpiryMs = 0.0;
    PageNavigationButton firstPageButton { "First", false, true };
    PageNavigationButton previousPageButton { "Previous", false, false };
    PageNavigationButton nextPageButton { "Next", true, false };
    PageNavigationButton lastPageButton { "Last", true, true };
    juce::Label pageLabel;
    int currentPage = 1;
    int totalPages = 0;
    std::optional<AskedSearch> rowsSearch;   // the search whose answer the rows, page and page count are
    bool searchInFlight = false;
    int pendingPage = 0;
    juce::Slider volumeSlider;
    juce::Label emptyResultsLabel;
    juce::Component::SafePointer<juce::CallOutBox> bpmPopupBox;   // the open tempo pop-up, closed with the window
    ShowingWatcher showingWatcher { *this, [this] (bool shown) { showingChanged (shown); } };
    juce::TooltipWindow tooltipWindow { this, 350 };

    friend struct EditorTestAccess;   // lets the window tests reach the controls and the state

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessunAudioProcessorEditor)
};

} // namespace talvoren

// The road of a search in the window: one search at a time with at most one page waiting, the
// loading state of slow answers, what an answer (or a failure) does to the list, the paging
// controls and the status line, and the navigation between packs and one pack's samples.

#include "EditorTestRig.h"

namespace talvoren
{
using namespace testsupport;

namespace
{
const juce::String samplesPath = "/api/v1/samples/search/";
const juce::String packsPath = "/api/v1/packs/search/";
const juce::String connectionText = "Unable to connect to Talvoren Sounds. Check your internet connection and try again.";
const juce::String pageFailureText = "Could not load this results page. Please try searching again.";

/** A search answer of the service's shape: `count` matches, of which the page holds the given
    titles (samples, or packs when `packs` is set). */
juce::var searchAnswer (int count, const juce::StringArray& titles, bool packs = false)
{
    juce::Array<juce::var> results;

    for (int i = 0; i < titles.size(); ++i)
    {
        auto item = std::make_unique<juce::DynamicObject>();
        item->setProperty ("id", (packs ? 1 : 1001) + i);
        item->setProperty ("title", titles[i]);
        item->setProperty ("publisher", "Talvoren");

        if (packs)
        {
            item->setProperty ("sample_count", 12);
        }
        else
        {
            item->setProperty ("pack", "Fixed Pack");
            item->setProperty ("pack_id", 1);
            item->setProperty ("duration", 2.0);
            item->setProperty ("bpm", 120);
        }

        results.add (juce::var (item.release()));
    }

    auto answer = std::make_unique<juce::DynamicObject>();
    answer->setProperty ("count", count);
    answer->setProperty ("results", results);
    return juce::var (answer.release());
}

juce::var fault (const juce::String& path, std::initializer_list<std::pair<const char*, juce::var>> settings)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("path", path);

    for (const auto& [key, value] : settings)
        object->setProperty (key, value);

    return juce::var (object.release());
}

juce::String queryValue (const juce::var& request, const juce::String& name)
{
    return LocalService::pairValues (request["query"], name).joinIntoString (",");
}

std::vector<ResultRow*> rowPointers (EditorTestAccess window)
{
    std::vector<ResultRow*> rows;

    for (auto& row : window.resultRows())
        rows.push_back (row.get());

    return rows;
}

bool anyRowTitled (EditorTestAccess window, const juce::String& title)
{
    for (auto& row : window.resultRows())
        if (row->sound.title == title)
            return true;

    return false;
}
} // namespace

class SearchRoadTest : public EditorTest
{
protected:
    void TearDown() override
    {
        closeWindowAndWaitOutItsLoadingStep();
        EditorTest::TearDown();
    }

    /** Opens the window and waits for the first page of the real catalogue. */
    EditorTestAccess openOnFirstPage()
    {
        openWindow();
        auto window = access();
        EXPECT_EQ (window.resultRows().size(), 40u);
        EXPECT_GT (window.totalPages(), 2);
        return window;
    }

    bool waitForSearch()
    {
        return pumpUntil ([this] { return ! access().searchInFlight(); });
    }

    /** A click as the user makes it (delivered later by the message loop), then its search. */
    bool clickAndWaitForSearch (juce::Button& button)
    {
        // A quick answer can start and end the search within one turn of the loop, so a search
        // request that the service logged counts as well.
        const auto searches = [this] { return requestCount (samplesPath) + requestCount (packsPath); };
        const auto searchesBefore = searches();
        button.triggerClick();
        return pumpUntil ([&] { return access().searchInFlight() || searches() > searchesBefore; }) && waitForSearch();
    }
};

// The page count comes from the service's count alone; a count of 0 empties the list with the
// text of the kind of list being shown.
TEST_F (SearchRoadTest, CountsGivePagesPageLabelButtonsAndTexts)
{
    struct Case
    {
        const char* name;
        int count;
        int kind; // 0 sounds, 1 packs, 2 one pack's samples
        int pages;
        const char* pageText;
        bool forwardEnabled;
        const char* emptyText;   // nullptr: the list is not empty
        const char* statusText;
    };

    const Case cases[] = {
        { "no sounds", 0, 0, 0, "No results", false,
          "No sounds match the selected filters.\nTry changing or clearing the filters to see more sounds.", "0 catalogue sounds" },
        { "no packs", 0, 1, 0, "No results", false,
          "No packs match the selected filters.\nTry changing or clearing the filters to see more packs.", "0 catalogue packs" },
        { "no samples in the pack", 0, 2, 0, "No results", false,
          "No samples in this pack match the selected filters.\nTry changing or clearing the filters to see more samples.",
          "0 catalogue sounds" },
        { "40 sounds", 40, 0, 1, "Page 1 of 1", false, nullptr, "40 catalogue sounds" },
        { "41 sounds", 41, 0, 2, "Page 1 of 2", true, nullptr, "41 catalogue sounds" },
        { "41 packs", 41, 1, 2, "Page 1 of 2", true, nullptr, "41 catalogue packs" },
        { "the largest count", 2147483647, 0, 53687092, "Page 1 of 53687092", true, nullptr, "2147483647 catalogue sounds" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (service->reset());
        auto window = openOnFirstPage();

        const auto packs = c.kind == 1;
        const auto titles = c.count == 0 ? juce::StringArray() : juce::StringArray { "First", "Second", "Third" };
        ASSERT_TRUE (service->setFault (packs ? packsPath : samplesPath, 200, "json", searchAnswer (c.count, titles, packs)));

        if (c.kind == 0)
        {
            window.beginSearch (1);
        }
        else if (c.kind == 1)
        {
            window.setResultKind (true);
        }
        else
        {
            Sound pack;
            pack.isPack = true;
            pack.packId = 7;
            pack.title = "Seven";
            window.openPack (pack);
        }

        ASSERT_TRUE (waitForSearch());

        EXPECT_EQ (window.totalPages(), c.pages);
        EXPECT_EQ (window.currentPage(), 1);
        EXPECT_EQ (window.pageLabel().getText(), c.pageText);
        EXPECT_FALSE (window.firstPageButton().isEnabled());
        EXPECT_FALSE (window.previousPageButton().isEnabled());
        EXPECT_EQ (window.nextPageButton().isEnabled(), c.forwardEnabled);
        EXPECT_EQ (window.lastPageButton().isEnabled(), c.forwardEnabled);
        EXPECT_EQ (window.statusLabel().getText(), c.statusText);
        EXPECT_EQ (window.defaultStatusText(), c.statusText);
        EXPECT_EQ (window.resultRows().size(), (size_t) titles.size());

        if (c.emptyText != nullptr)
        {
            EXPECT_TRUE (window.emptyResultsLabel().isVisible());
            EXPECT_EQ (window.emptyResultsLabel().getText(), c.emptyText);
        }
        else
        {
            EXPECT_FALSE (window.emptyResultsLabel().isVisible());
            EXPECT_EQ (window.resultRows()[0]->sound.title, "First");
        }

        closeWindow();
        ASSERT_TRUE (waitForBackgroundJobs());
    }
}

// The page buttons ask for the pages next to the one shown, and the last page button for the
// last page; the answer's page becomes the page shown.
TEST_F (SearchRoadTest, PagingButtonsAskForTheirPages)
{
    auto window = openOnFirstPage();
    const auto last = window.totalPages();

    struct Step { juce::TextButton* button; int page; };
    const Step steps[] = { { &window.nextPageButton(), 2 }, { &window.nextPageButton(), 3 },
                           { &window.previousPageButton(), 2 }, { &window.lastPageButton(), last },
                           { &window.firstPageButton(), 1 } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.button->getName() + " to page " + juce::String (step.page));
        ASSERT_TRUE (step.button->isEnabled());
        service->control ("POST", "/__test/requests/clear");

        // A press and release start the search at once; a click posted to the message loop could
        // start and end it within one turn of the loop, before its running state is seen.
        click (*step.button);
        ASSERT_TRUE (window.searchInFlight());
        // While the search runs, no page can be asked for.
        EXPECT_FALSE (window.firstPageButton().isEnabled() || window.previousPageButton().isEnabled()
                      || window.nextPageButton().isEnabled() || window.lastPageButton().isEnabled());
        ASSERT_TRUE (waitForSearch());

        const auto logged = requests (samplesPath);
        ASSERT_EQ (logged.size(), 1);
        EXPECT_EQ (queryValue (logged[0], "page"), juce::String (step.page));
        EXPECT_EQ (queryValue (logged[0], "page_size"), "40");
        EXPECT_EQ (window.currentPage(), step.page);
        EXPECT_EQ (window.pageLabel().getText(), "Page " + juce::String (step.page) + " of " + juce::String (last));
        EXPECT_EQ (window.firstPageButton().isEnabled(), step.page > 1);
        EXPECT_EQ (window.nextPageButton().isEnabled(), step.page < last);
    }
}

// Changes made while a search runs cost one further search, built from the controls as they
// stand when the running one answers; the running search's answer never reaches the list.
TEST_F (SearchRoadTest, BurstWhileSearchingGivesOneFurtherSearchAndDropsTheStaleAnswer)
{
    struct Case
    {
        const char* name;
        bool filterChanges;      // else paging calls
        int startPage;
        int expectedPage;
    };

    const Case cases[] = {
        { "two filter changes", true, 2, 1 },
        { "page calls 5, 3, then 4", false, 1, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (service->reset());
        auto window = openOnFirstPage();
        ASSERT_TRUE (pumpUntil ([&] { return window.filterOptions().ok && window.sortBox().getNumItems() > 1; }));
        ASSERT_GT (window.typeFilter().getNumItems(), 1);

        // The running search answers slowly and recognisably, once; the next one is real.
        ASSERT_TRUE (service->setFault (fault (samplesPath, { { "delay_ms", 300 }, { "times", 1 },
                                                              { "json", searchAnswer (1000, { "Stale answer" }) } })));
        service->control ("POST", "/__test/requests/clear");

        window.beginSearch (c.startPage);
        ASSERT_TRUE (window.searchInFlight());

        if (c.filterChanges)
        {
            window.typeFilter().setSelectedItemIndex (1, juce::sendNotificationSync);
            window.sortBox().setSelectedItemIndex (1, juce::sendNotificationSync);
        }
        else
        {
            window.beginSearch (5);
            window.beginSearch (3);
            window.beginSearch (4);
        }

        EXPECT_EQ (window.pendingPage(), c.expectedPage);

        bool staleShown = false;
        const auto answered = pumpUntil ([&]
        {
            staleShown = staleShown || anyRowTitled (window, "Stale answer") || window.totalPages() == 25;
            return ! window.searchInFlight() && requestCount (samplesPath) >= 2;
        });
        ASSERT_TRUE (answered);
        ASSERT_TRUE (waitForBackgroundJobs());
        EXPECT_FALSE (staleShown);

        const auto logged = requests (samplesPath);
        ASSERT_EQ (logged.size(), 2);
        EXPECT_EQ (queryValue (logged[0], "page"), juce::String (c.startPage));
        EXPECT_EQ (queryValue (logged[1], "page"), juce::String (c.expectedPage));
        EXPECT_EQ (window.currentPage(), c.expectedPage);
        EXPECT_EQ (window.pendingPage(), 0);
        EXPECT_FALSE (anyRowTitled (window, "Stale answer"));
        EXPECT_FALSE (window.resultRows().empty());

        if (c.filterChanges)
        {
            // The further search carries both changes.
            const auto request = window.buildSearchRequest();
            EXPECT_EQ (queryValue (logged[1], "type"), request.type);
            EXPECT_EQ (queryValue (logged[1], "order_by"), request.orderBy);
            EXPECT_TRUE (request.type.isNotEmpty());
            EXPECT_NE (request.orderBy, "-purchases");
            EXPECT_NE (queryValue (logged[0], "type"), request.type);
        }

        closeWindow();
        ASSERT_TRUE (waitForBackgroundJobs());
    }
}

// An answer later than 500 ms shows the loading texts; for page 1 the list empties, for any
// other page the old rows stay while the page label reads "Loading...".
TEST_F (SearchRoadTest, SlowAnswerShowsTheLoadingState)
{
    for (const auto page : { 1, 2 })
    {
        SCOPED_TRACE ("page " + juce::String (page));
        ASSERT_TRUE (service->reset());
        auto window = openOnFirstPage();
        const auto oldRows = rowPointers (window);
        const auto summary = window.defaultStatusText();

        // Held until the loading state has been read: a fixed delay could run out first on a busy machine.
        ASSERT_TRUE (service->holdRequests (samplesPath, fault (samplesPath, { { "times", 1 } })));
        window.beginSearch (page);
        ASSERT_TRUE (pumpUntil ([&] { return window.searchLoadingShown(); }));

        EXPECT_TRUE (window.searchInFlight());
        EXPECT_EQ (window.statusLabel().getText(), "Searching Talvoren Sounds...");
        EXPECT_EQ (window.defaultStatusText(), summary);
        EXPECT_EQ (window.pageLabel().getText(), "Loading...");

        if (page == 1)
        {
            EXPECT_TRUE (window.resultRows().empty());
            EXPECT_TRUE (window.emptyResultsLabel().isVisible());
            EXPECT_EQ (window.emptyResultsLabel().getText(), "Loading results...");
        }
        else
        {
            EXPECT_EQ (rowPointers (window), oldRows);
            EXPECT_FALSE (window.emptyResultsLabel().isVisible());
        }

        ASSERT_TRUE (service->releaseHeld (samplesPath));
        ASSERT_TRUE (waitForSearch());
        EXPECT_EQ (window.resultRows().size(), 40u);
        EXPECT_FALSE (window.emptyResultsLabel().isVisible());
        EXPECT_EQ (window.currentPage(), page);
        EXPECT_EQ (window.statusLabel().getText(), summary);
        EXPECT_TRUE (window.pageLabel().getText().startsWith ("Page " + juce::String (page) + " of "));

        closeWindow();
        ASSERT_TRUE (waitForBackgroundJobs());
    }
}

// A quick answer goes straight into the list: the loading step that comes 500 ms after the start
// finds the search answered and does nothing.
TEST_F (SearchRoadTest, FastAnswerShowsNoLoadingState)
{
    auto window = openOnFirstPage();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    window.beginSearch (1);

    bool loadingSeen = false;
    const auto watch = [&]
    {
        loadingSeen = loadingSeen || window.searchLoadingShown()
                      || window.statusLabel().getText() == "Searching Talvoren Sounds..."
                      || window.emptyResultsLabel().getText() == "Loading results..."
                      || window.pageLabel().getText() == "Loading...";
    };

    ASSERT_TRUE (pumpUntil ([&] { watch(); return ! window.searchInFlight(); }));
    const auto answeredAfter = juce::Time::getMillisecondCounterHiRes() - start;

    // Past the moment of the loading step.
    pumpUntil ([&] { watch(); return juce::Time::getMillisecondCounterHiRes() - start > 800.0; });

    if (answeredAfter >= 450.0)
        GTEST_SKIP() << "the local service took " << answeredAfter << " ms; this machine is too busy for this check";

    EXPECT_FALSE (loadingSeen);
    EXPECT_EQ (window.resultRows().size(), 40u);
    EXPECT_TRUE (window.statusLabel().getText().endsWith (" catalogue sounds"));
}

// A failed search keeps the rows, the page and the page count; its text, chosen by the status,
// goes into the status line and its tooltip, and into the empty-list label only when the list
// is empty (after the loading step of page 1).
TEST_F (SearchRoadTest, FailuresKeepTheRowsAndShowTheTextOfTheirStatus)
{
    struct Case
    {
        const char* name;
        juce::var fault;
        int page;
        const juce::String& text;
        bool listEmptied;
        bool heldPastTheLoadingStep = false;
    };

    const Case cases[] = {
        { "no answer", fault (samplesPath, { { "body", "drop" } }), 2, connectionText, false },
        { "500", fault (samplesPath, { { "status", 500 } }), 2, connectionText, false },
        { "503", fault (samplesPath, { { "status", 503 }, { "body", "non-json" } }), 2, connectionText, false },
        { "404", fault (samplesPath, { { "status", 404 } }), 2, pageFailureText, false },
        { "499", fault (samplesPath, { { "status", 499 } }), 2, pageFailureText, false },
        { "200 that is not JSON", fault (samplesPath, { { "body", "non-json" } }), 2, pageFailureText, false },
        { "503 after the loading step of page 1", fault (samplesPath, { { "status", 503 } }), 1, connectionText, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (service->reset());
        auto window = openOnFirstPage();
        const auto oldRows = rowPointers (window);
        const auto pages = window.totalPages();
        const auto summary = window.defaultStatusText();

        ASSERT_TRUE (c.heldPastTheLoadingStep ? service->holdRequests (samplesPath, c.fault) : service->setFault (c.fault));
        window.beginSearch (c.page);

        if (c.heldPastTheLoadingStep)
        {
            ASSERT_TRUE (pumpUntil ([&] { return window.searchLoadingShown(); }));
            ASSERT_TRUE (service->releaseHeld (samplesPath));
        }

        ASSERT_TRUE (waitForSearch());

        EXPECT_EQ (window.statusLabel().getText(), c.text);
        EXPECT_EQ (window.statusLabel().getTooltip(), c.text);
        EXPECT_EQ (window.defaultStatusText(), summary);
        EXPECT_EQ (window.currentPage(), 1);
        EXPECT_EQ (window.totalPages(), pages);
        EXPECT_EQ (window.pageLabel().getText(), "Page 1 of " + juce::String (pages));
        EXPECT_TRUE (window.nextPageButton().isEnabled());

        if (c.listEmptied)
        {
            EXPECT_TRUE (window.resultRows().empty());
            EXPECT_TRUE (window.emptyResultsLabel().isVisible());
            EXPECT_EQ (window.emptyResultsLabel().getText(), c.text);
        }
        else
        {
            EXPECT_EQ (rowPointers (window), oldRows);
            EXPECT_FALSE (window.emptyResultsLabel().isVisible());
        }

        closeWindow();
        ASSERT_TRUE (waitForBackgroundJobs());
    }
}

// A failed search, whatever asked for it, leaves the Sounds/Packs switch, the pack navigation,
// the page and the page count those of the rows on show; a filter the user changed stays as
// chosen. Once the service answers again, Next turns to the following page of the rows' own
// search, not to a page of the search that failed.
TEST_F (SearchRoadTest, AFailedSearchLeavesTheRowsTheirSwitchAndPagesAndNextPagesThroughThem)
{
    using Step = std::function<void (EditorTestAccess&)>;
    const Step toPacks = [] (EditorTestAccess& w) { w.setResultKind (true); };
    const Step openFirstPack = [] (EditorTestAccess& w) { w.openPack (w.resultRows()[0]->sound); };
    const Step back = [] (EditorTestAccess& w) { w.backToPackResults(); };

    struct Case
    {
        const char* name;
        std::vector<Step> reach;       // searches that answer, to the list whose rows stay
        juce::String failingPath;
        Step change;                   // what the user does; its search fails
        std::function<bool (EditorTestAccess&)> keptChoice;
    };

    const Case cases[] = {
        { "Sounds to Packs", {}, packsPath, [] (EditorTestAccess& w) { click (w.packsButton()); }, nullptr },
        { "Packs to Sounds", { toPacks }, samplesPath, [] (EditorTestAccess& w) { click (w.soundsButton()); }, nullptr },
        { "a filter of the sounds", {}, samplesPath,
          [] (EditorTestAccess& w) { w.typeFilter().setSelectedId (2, juce::sendNotificationSync); },
          [] (EditorTestAccess& w) { return w.typeFilter().getSelectedId() == 2; } },
        { "a filter of the packs", { toPacks }, packsPath, [] (EditorTestAccess& w) { w.genreFilter().applyChoice (1); },
          [] (EditorTestAccess& w) { return w.genreFilter().selected.size() == 1; } },
        { "opening a pack", { toPacks }, samplesPath, openFirstPack, nullptr },
        { "back to the packs", { toPacks, openFirstPack }, packsPath,
          [] (EditorTestAccess& w) { click (w.backToPacksButton()); }, nullptr },
        { "into the last pack again", { toPacks, openFirstPack, back }, samplesPath,
          [] (EditorTestAccess& w) { click (w.returnToPackButton()); }, nullptr },
        { "a publisher link from the packs", { toPacks }, samplesPath,
          [] (EditorTestAccess& w) { w.filterByPublisher (w.filterOptions().labels[0].second); },
          [] (EditorTestAccess& w) { return w.labelFilter().selected.size() == 1; } },
    };

    // Every list has three pages of one row, so that page 2 can turn to page 3.
    const auto serveThreePages = []
    {
        return service->setFault (samplesPath, 200, "json", searchAnswer (100, { "Sample" }))
            && service->setFault (packsPath, 200, "json", searchAnswer (100, { "Pack" }, true));
    };

    // What the switch, the pack navigation and the paging show.
    const auto shown = [] (EditorTestAccess& w)
    {
        const auto button = [] (juce::Button& b)
        {
            if (! b.isVisible())
                return juce::String ("hidden");

            return juce::String ("shown") + (b.isEnabled() ? "" : " disabled") + (b.getToggleState() ? " on" : "");
        };

        return "packs mode " + juce::String ((int) w.packsMode()) + ", pack " + juce::String (w.currentPackId())
             + " '" + w.currentPackTitle() + "', last pack " + juce::String (w.lastPackId()) + " '" + w.lastPackTitle()
             + "'; Sounds " + button (w.soundsButton()) + ", Packs " + button (w.packsButton())
             + ", title " + button (w.packTitleButton()) + ", < " + button (w.backToPacksButton())
             + ", > " + button (w.returnToPackButton()) + "; " + w.pageLabel().getText()
             + ", page " + juce::String (w.currentPage()) + " of " + juce::String (w.totalPages());
    };

    // The one search logged since the log was cleared: its path and its query.
    const auto onlySearch = [this]
    {
        const auto samples = requests (samplesPath), packs = requests (packsPath);
        EXPECT_EQ (samples.size() + packs.size(), 1);
        const auto& log = samples.size() > 0 ? samples : packs;
        return std::make_pair (samples.size() > 0 ? samplesPath : packsPath,
                               log.size() > 0 ? log[0]["query_string"].toString() : juce::String());
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (service->reset());
        ASSERT_TRUE (serveThreePages());
        openWindow();
        auto window = access();
        ASSERT_TRUE (pumpUntil ([&] { return window.filterOptions().ok; })) << "the vocabulary never arrived";

        for (const auto& step : c.reach)
        {
            step (window);
            ASSERT_TRUE (waitForSearch());
        }

        service->control ("POST", "/__test/requests/clear");
        click (window.nextPageButton());
        ASSERT_TRUE (waitForSearch());
        ASSERT_EQ (window.pageLabel().getText(), "Page 2 of 3");
        const auto before = shown (window);
        const auto rows = rowPointers (window);
        const auto [rowsPath, rowsQuery] = onlySearch();
        ASSERT_TRUE (rowsQuery.contains ("page=2")) << rowsQuery;

        ASSERT_TRUE (service->setFault (c.failingPath, 503, "detail"));
        service->control ("POST", "/__test/requests/clear");
        c.change (window);
        ASSERT_TRUE (waitForSearch());
        ASSERT_EQ (requestCount (c.failingPath), 1) << "the change asked the service";

        EXPECT_EQ (shown (window), before);
        EXPECT_EQ (rowPointers (window), rows);
        EXPECT_EQ (window.statusLabel().getText(), connectionText);

        if (c.keptChoice != nullptr)
        {
            EXPECT_TRUE (c.keptChoice (window)) << "the filter control lost the user's choice";
        }

        // The service answers again.
        ASSERT_TRUE (serveThreePages());
        service->control ("POST", "/__test/requests/clear");
        ASSERT_TRUE (window.nextPageButton().isEnabled());
        click (window.nextPageButton());
        ASSERT_TRUE (waitForSearch());

        const auto [nextPath, nextQuery] = onlySearch();
        EXPECT_EQ (nextPath, rowsPath);
        EXPECT_EQ (nextQuery, rowsQuery.replace ("page=2", "page=3"));
        EXPECT_EQ (shown (window), before.replace ("Page 2 of 3, page 2 of 3", "Page 3 of 3, page 3 of 3"));

        closeWindow();
        ASSERT_TRUE (waitForBackgroundJobs());
    }
}

// A page below 1 is searched as page 1; the query goes out trimmed.
TEST_F (SearchRoadTest, PagesBelowOneSearchPageOne)
{
    auto window = openOnFirstPage();
    ASSERT_TRUE (window.nextPageButton().isEnabled());
    ASSERT_TRUE (clickAndWaitForSearch (window.nextPageButton()));
    ASSERT_EQ (window.currentPage(), 2);

    for (const auto page : { 0, -3 })
    {
        SCOPED_TRACE (page);
        service->control ("POST", "/__test/requests/clear");
        window.searchBox().setText ("  bass ", false);
        window.beginSearch (page);
        ASSERT_TRUE (waitForSearch());

        const auto logged = requests (samplesPath);
        ASSERT_EQ (logged.size(), 1);
        EXPECT_EQ (queryValue (logged[0], "page"), "1");
        EXPECT_EQ (queryValue (logged[0], "q"), "bass");
        EXPECT_EQ (window.currentPage(), 1);
        EXPECT_FALSE (window.previousPageButton().isEnabled());
        ASSERT_TRUE (clickAndWaitForSearch (window.nextPageButton()));
    }
}

// The clear button shows exactly while the box holds text. A click empties the box (its undo
// history too) and searches page 1; a publisher link empties it as well. Either way the button
// goes, though the box's own clear() tells no listener.
TEST_F (SearchRoadTest, TheClearButtonShowsWhileThereIsTextAndEmptiesTheBox)
{
    auto window = openOnFirstPage();
    auto& box = window.searchBox();
    auto& clear = window.clearSearchButton();
    // The box tells of a change through the message loop.
    const auto buttonShown = [&] (bool shown) { return pumpUntil ([&] { return clear.isVisible() == shown; }); };
    EXPECT_FALSE (clear.isVisible());

    box.setText ("bass", true);
    EXPECT_TRUE (buttonShown (true));
    box.setText ("", true);
    EXPECT_TRUE (buttonShown (false));

    box.insertTextAtCaret ("bass");   // typed, so that it could be undone
    ASSERT_TRUE (buttonShown (true));
    ASSERT_TRUE (clickAndWaitForSearch (window.nextPageButton()));
    service->control ("POST", "/__test/requests/clear");
    ASSERT_TRUE (clickAndWaitForSearch (clear));
    pumpFor (100);
    EXPECT_TRUE (box.getText().isEmpty());
    EXPECT_FALSE (clear.isVisible());
    EXPECT_FALSE (box.undo()) << "nothing to undo back to";

    const auto logged = requests (samplesPath);
    ASSERT_EQ (logged.size(), 1);
    EXPECT_EQ (queryValue (logged[0], "page"), "1");
    EXPECT_EQ (queryValue (logged[0], "q"), "");
    EXPECT_EQ (window.currentPage(), 1);

    box.setText ("bass", true);
    ASSERT_TRUE (buttonShown (true));
    ASSERT_TRUE (pumpUntil ([&] { return window.filterOptions().ok; })) << "the labels never arrived";
    window.filterByPublisher (window.filterOptions().labels[0].second);
    ASSERT_TRUE (waitForSearch());
    pumpFor (100);
    EXPECT_TRUE (box.getText().isEmpty());
    EXPECT_FALSE (clear.isVisible());
}

// "<" goes from a pack's samples back to the pack list and remembers the pack; ">" goes back
// into it and forgets it. Neither does anything without a pack to go to.
TEST_F (SearchRoadTest, PackNavigationBackAndReturn)
{
    auto window = openOnFirstPage();

    service->control ("POST", "/__test/requests/clear");
    window.backToPackResults();
    window.returnToLastPack();
    pumpFor (50);
    EXPECT_FALSE (window.searchInFlight());
    EXPECT_EQ (requestCount (samplesPath) + requestCount (packsPath), 0);

    ASSERT_TRUE (clickAndWaitForSearch (window.packsButton()));
    EXPECT_TRUE (window.packsMode());
    EXPECT_TRUE (window.packsButton().getToggleState());
    EXPECT_FALSE (window.soundsButton().getToggleState());
    EXPECT_TRUE (window.statusLabel().getText().endsWith (" catalogue packs"));
    ASSERT_FALSE (window.resultRows().empty());
    ASSERT_TRUE (window.resultRows()[0]->sound.isPack);
    const auto pack = window.resultRows()[0]->sound;

    const auto expectInPack = [&] (const char* step)
    {
        SCOPED_TRACE (step);
        EXPECT_EQ (window.currentPackId(), pack.id);
        EXPECT_EQ (window.currentPackTitle(), pack.title);
        EXPECT_EQ (window.lastPackId(), 0);
        EXPECT_FALSE (window.packsMode());
        EXPECT_TRUE (window.packsButton().getToggleState());
        EXPECT_FALSE (window.soundsButton().getToggleState());
        EXPECT_TRUE (window.packTitleButton().isVisible());
        EXPECT_EQ (window.packTitleButton().getButtonText(), pack.title);
        EXPECT_TRUE (window.backToPacksButton().isVisible() && window.backToPacksButton().isEnabled());
        EXPECT_TRUE (window.returnToPackButton().isVisible());
        EXPECT_FALSE (window.returnToPackButton().isEnabled());

        const auto logged = requests (samplesPath);
        ASSERT_EQ (logged.size(), 1);
        EXPECT_EQ (queryValue (logged[0], "pack_id"), juce::String (pack.id));
        EXPECT_EQ (queryValue (logged[0], "page"), "1");
        EXPECT_EQ (requestCount (packsPath), 0);
        ASSERT_FALSE (window.resultRows().empty());

        for (auto& row : window.resultRows())
            EXPECT_EQ (row->sound.packId, pack.id);
    };

    // The pack row's "Open" button opens it.
    service->control ("POST", "/__test/requests/clear");
    ASSERT_TRUE (clickAndWaitForSearch (window.resultRows()[0]->downloadButton));
    expectInPack ("opened");
    EXPECT_TRUE (window.packTitleButton().getBounds().getWidth() > 0);

    service->control ("POST", "/__test/requests/clear");
    ASSERT_TRUE (clickAndWaitForSearch (window.backToPacksButton()));
    EXPECT_EQ (window.currentPackId(), 0);
    EXPECT_TRUE (window.currentPackTitle().isEmpty());
    EXPECT_EQ (window.lastPackId(), pack.id);
    EXPECT_EQ (window.lastPackTitle(), pack.title);
    EXPECT_TRUE (window.packsMode());
    EXPECT_TRUE (window.packsButton().getToggleState());
    EXPECT_FALSE (window.packTitleButton().isVisible());
    EXPECT_TRUE (window.backToPacksButton().isVisible());
    EXPECT_FALSE (window.backToPacksButton().isEnabled());
    EXPECT_TRUE (window.returnToPackButton().isVisible() && window.returnToPackButton().isEnabled());
    EXPECT_EQ (requestCount (packsPath), 1);
    EXPECT_EQ (requestCount (samplesPath), 0);

    service->control ("POST", "/__test/requests/clear");
    ASSERT_TRUE (clickAndWaitForSearch (window.returnToPackButton()));
    expectInPack ("returned");

    // A sample row's artwork opens its parent pack, under the pack's title.
    const auto sample = window.resultRows()[0]->sound;
    ASSERT_FALSE (sample.isPack);
    ASSERT_TRUE (clickAndWaitForSearch (window.soundsButton()));
    EXPECT_FALSE (window.backToPacksButton().isVisible());
    EXPECT_FALSE (window.returnToPackButton().isVisible());
    EXPECT_FALSE (window.packTitleButton().isVisible());
    EXPECT_TRUE (window.soundsButton().getToggleState());
    ASSERT_FALSE (window.resultRows().empty());
    auto* row = window.resultRows()[0].get();
    ASSERT_TRUE (row->openParentPackButton.isVisible());

    service->control ("POST", "/__test/requests/clear");
    ASSERT_TRUE (clickAndWaitForSearch (row->openParentPackButton));
    EXPECT_EQ (window.currentPackTitle(), window.resultRows()[0]->sound.pack);
    EXPECT_EQ (queryValue (requests (samplesPath)[0], "pack_id"), juce::String (window.currentPackId()));
    EXPECT_GT (window.currentPackId(), 0);
}

// The eight built-in rows stand in the list until the first answer; their short durations read
// as zero minutes and seconds. A slow first answer empties them at its loading step.
TEST_F (SearchRoadTest, PlaceholderRowsUntilTheFirstAnswer)
{
    // The first answer is held until its loading step has been seen.
    ASSERT_TRUE (service->holdRequests (samplesPath, fault (samplesPath, { { "times", 1 } })));
    openWindow (false);
    auto window = access();

    ASSERT_EQ (window.resultRows().size(), 8u);

    for (auto& row : window.resultRows())
    {
        SCOPED_TRACE (row->sound.title);
        EXPECT_EQ (row->durationLabel.getText(), "0:00");
        EXPECT_EQ (row->subtitleLabel.getText(), "Afro House  /");
        EXPECT_EQ (row->publisherLink.getButtonText(), "Talvoren");
    }

    EXPECT_EQ (window.resultRows()[0]->keyLabel.getText(), "A min");
    EXPECT_EQ (window.resultRows()[0]->bpmLabel.getText(), "124");

    ASSERT_TRUE (pumpUntil ([&] { return window.searchLoadingShown(); }));
    EXPECT_TRUE (window.resultRows().empty());
    EXPECT_EQ (window.emptyResultsLabel().getText(), "Loading results...");

    ASSERT_TRUE (service->releaseHeld (samplesPath));
    ASSERT_TRUE (pumpUntil ([&] { return ! window.searchInFlight(); }));
    EXPECT_EQ (window.resultRows().size(), 40u);
}

// A text that rows report goes back to the search summary at the first tick after its 4 s, but
// only while it still shows and nothing runs; otherwise it stays until something replaces it.
TEST_F (SearchRoadTest, TemporaryStatusTextRevertsOnlyWhenNothingRuns)
{
    struct Case
    {
        const char* name;
        bool searchRunning;
        bool downloadRunning;
        bool replaced;
        bool reverts;
    };

    const Case cases[] = {
        { "idle", false, false, false, true },
        { "search running", true, false, false, false },
        { "download running", false, true, false, false },
        { "replaced by another text", false, false, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (service->reset());
        auto window = openOnFirstPage();
        const auto summary = window.defaultStatusText();

        const auto before = juce::Time::getMillisecondCounterHiRes();
        window.showTemporaryStatus ("Dragging 1001-kick.wav");
        EXPECT_EQ (window.statusLabel().getText(), "Dragging 1001-kick.wav");
        EXPECT_EQ (window.temporaryStatusText(), "Dragging 1001-kick.wav");
        EXPECT_GE (window.statusExpiryMs(), before + 4000.0);
        EXPECT_LE (window.statusExpiryMs(), juce::Time::getMillisecondCounterHiRes() + 4000.0);

        // Before the deadline the tick leaves it alone.
        window.tick();
        EXPECT_EQ (window.statusLabel().getText(), "Dragging 1001-kick.wav");

        if (c.searchRunning)
        {
            ASSERT_TRUE (service->setFault (fault (samplesPath, { { "delay_ms", 300 }, { "times", 1 } })));
            window.beginSearch (2);
        }

        window.downloadRunning() = c.downloadRunning;

        if (c.replaced)
            window.statusLabel().setText ("Something else", juce::dontSendNotification);

        const auto shown = window.statusLabel().getText();
        window.statusExpiryMs() = juce::Time::getMillisecondCounterHiRes() - 1.0;
        window.tick();

        EXPECT_EQ (window.statusExpiryMs(), 0.0);
        EXPECT_EQ (window.statusLabel().getText(), c.reverts ? summary : shown);

        // The expiry is not armed again: nothing running any more does not bring the summary back.
        window.downloadRunning() = false;
        window.tick();
        EXPECT_EQ (window.statusLabel().getText(), c.reverts ? summary : shown);

        if (c.searchRunning)
        {
            // The answer writes its own summary.
            ASSERT_TRUE (waitForSearch());
            EXPECT_EQ (window.statusLabel().getText(), window.defaultStatusText());
            EXPECT_EQ (window.currentPage(), 2);
        }

        closeWindow();
        ASSERT_TRUE (waitForBackgroundJobs());
    }
}

} // namespace talvoren

// The filter bar: the vocabulary from the service, the query every search sends, the active
// marks with their clear buttons, hiding the inactive filters, the publisher link and the
// multiple-choice buttons with their menus.

#include "EditorTestRig.h"
#include "support/PointerSupport.h"
#include "PopUpTestSupport.h"

#include "processor/support/PreviewRenderAccess.h"

#include "ui/lookandfeel/ComponentFlags.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/widgets/ClearFilterButton.h"

namespace talvoren
{
using namespace testsupport;

namespace
{
const juce::String samplesPath ("/api/v1/samples/search/");
const juce::String packsPath ("/api/v1/packs/search/");
const juce::String filtersPath ("/api/v1/samples/search/filters/");

using Query = std::vector<std::string>;

/** The [name, value] pairs of a logged request, as "name=value", in the order they were sent. */
Query queryOf (const juce::var& request)
{
    Query pairs;

    if (auto* list = request["query"].getArray())
        for (const auto& pair : *list)
            pairs.push_back ((pair[0].toString() + "=" + pair[1].toString()).toStdString());

    return pairs;
}

/** Every search starts with the text, the page and the page size; the cases list what follows. */
Query searchQuery (std::initializer_list<std::string> filters)
{
    Query query { "q=", "page=1", "page_size=40" };
    query.insert (query.end(), filters);
    return query;
}

bool isActive (const juce::Component& control)
{
    return componentFlags::isSet (control, componentFlags::activeFilter);
}

std::array<juce::Component*, 6> filterControls (EditorTestAccess window)
{
    return { &window.typeFilter(), &window.genreFilter(), &window.instrumentFilter(),
             &window.labelFilter(), &window.keyFilter(), &window.bpmModeBox() };
}

std::vector<std::pair<int, juce::String>> comboItems (const juce::ComboBox& box)
{
    std::vector<std::pair<int, juce::String>> items;

    for (int i = 0; i < box.getNumItems(); ++i)
        items.emplace_back (box.getItemId (i), box.getItemText (i));

    return items;
}

/** What a change of the tempo mode box does, without its search and its pop-up. */
void chooseTempoMode (EditorTestAccess& window, int mode)
{
    window.bpmModeBox().setSelectedId (mode, juce::dontSendNotification);
    window.updateBpmControls();
}

/** A tempo range as the pop-up leaves it, in the range mode. */
void chooseTempoRange (EditorTestAccess& window, double minimum, double maximum)
{
    chooseTempoMode (window, 3);
    window.bpmSlider().setMinAndMaxValues (minimum, maximum, juce::dontSendNotification);
}

double rangeMinimum (juce::Slider& slider) { return (double) slider.getMinValueObject().getValue(); }
double rangeMaximum (juce::Slider& slider) { return (double) slider.getMaxValueObject().getValue(); }

/** One item of an open menu, as its accessibility handler tells it. */
struct MenuItem
{
    juce::String text;
    bool enabled = false, ticked = false;
    juce::AccessibilityHandler* handler = nullptr;

    bool operator== (const MenuItem& other) const
    {
        return text == other.text && enabled == other.enabled && ticked == other.ticked;
    }
};

std::ostream& operator<< (std::ostream& out, const MenuItem& item)
{
    return out << "[" << item.text << (item.enabled ? "" : " disabled") << (item.ticked ? " ticked" : "") << "]";
}

/** The items of a menu in order; a separator reads as a disabled item without text. */
std::vector<MenuItem> menuItemsOf (juce::Component* menu)
{
    std::vector<MenuItem> items;

    if (menu != nullptr)
        for (auto* item : menu->getChildren())
            if (auto* handler = item->getAccessibilityHandler())
                items.push_back ({ handler->getTitle(), handler->getActions().contains (juce::AccessibilityActionType::press),
                                   handler->getCurrentState().isChecked(), handler });

    return items;
}

/** A small vocabulary, so that every list position in a test is plain to see. */
juce::var smallVocabulary (const juce::String& bpm = R"("bpm": {"minimum": 70, "maximum": 180})")
{
    return juce::JSON::parse (R"({
        "types": [{"id": "loop", "title": "Loops"}, {"id": "oneshot", "title": "One-Shots"}],
        "key_tonics": [], "key_qualities": [],
        "genres": [{"id": "house", "title": "House"}, {"id": "techno", "title": "Techno"}],
        "instruments": [{"id": "bass", "title": "Bass"}],
        "labels": [{"id": "acme-id", "title": "acme"}, {"id": "moss", "title": "Moss Meridian"}],
        "sorts": [{"id": "-purchases", "title": "Popular"}, {"id": "title", "title": "Name A-Z"},
                  {"id": "-created", "title": "Newest"}],)" + bpm + "}");
}
} // namespace

class FilterBarTest : public EditorTest
{
protected:
    /** Opens the window; its first search has answered and the vocabulary has been applied. */
    EditorTestAccess openWithVocabulary()
    {
        openWindow();
        EXPECT_TRUE (pumpUntil ([this] { return access().filterOptions().ok; })) << "the vocabulary never arrived";
        waitForSearch();
        return access();
    }

    void waitForSearch()
    {
        EXPECT_TRUE (pumpUntil ([this] { return ! access().searchInFlight(); })) << "the search never answered";
    }

    Query lastQuery (const juce::String& path = samplesPath)
    {
        const auto log = requests (path);
        return log.size() > 0 ? queryOf (log[log.size() - 1]) : Query();
    }

    void serveVocabulary (const juce::var& vocabulary)
    {
        ASSERT_TRUE (service->setFault (filtersPath, 200, "json", vocabulary));
    }

    /** Opens the window with the vocabulary request failing as `fault` says, and returns once the
        failure is on the status line while the first search is still held by the service. Half a
        second into a search its loading state takes the status line, and the search's answer
        takes it after that: a failure that came first would be replaced before a test could read
        it, all the more on a busy machine, where several answers reach the message loop in one
        turn. So the service holds both requests, and lets the vocabulary's go only once the
        loading state is on show. The caller lets the search go with releaseFirstSearch(). That
        first search finds nothing: what a test checks of the rows comes from a later search, and
        40 rows built and painted at each opening are much of a sanitizer build's time. */
    void openWithFailedVocabulary (const juce::var& fault)
    {
        ASSERT_TRUE (service->holdRequests (filtersPath, fault));
        ASSERT_TRUE (service->holdRequests (samplesPath, juce::JSON::parse (R"({"times": 1, "json": {"count": 0, "results": []}})")));

        openWindow (false);
        auto window = access();
        ASSERT_TRUE (pumpUntil ([&] { return window.statusLabel().getText() == "Searching Talvoren Sounds..."; }))
            << window.statusLabel().getText();
        ASSERT_TRUE (service->releaseHeld (filtersPath));
        ASSERT_TRUE (pumpUntil ([&] { return window.statusLabel().getText() == "Search filters could not be loaded."; }))
            << window.statusLabel().getText();
    }

    void releaseFirstSearch()
    {
        ASSERT_TRUE (service->releaseHeld (samplesPath));
    }
};

TEST_F (FilterBarTest, TheFirstSearchGoesOutBeforeTheVocabularyAndApplyingItSearchesNothing)
{
    // The served vocabulary would sort by "-created" and offer a type, yet the first search is
    // built before any answer can arrive.
    serveVocabulary (juce::JSON::parse (R"({"types": [{"id": "loop", "title": "Loops"}],
                                            "sorts": [{"id": "-created", "title": "Newest"}]})"));
    auto window = openWithVocabulary();
    ASSERT_TRUE (waitForBackgroundJobs());

    EXPECT_EQ (requestCount (samplesPath), 1) << "applying the vocabulary starts no search";
    EXPECT_EQ (lastQuery(), searchQuery ({ "order_by=-purchases" }));

    window.beginSearch (1);
    waitForSearch();
    EXPECT_EQ (lastQuery(), searchQuery ({ "order_by=-created" })) << "the next search uses the vocabulary";
}

TEST_F (FilterBarTest, TheControlsBecomeTheQueryParameterByParameter)
{
    struct Case
    {
        const char* name;
        std::function<void (EditorTestAccess&)> choose;
        Query expected;
        juce::String path = samplesPath;
    };

    // Pack ids differ between catalogues, so "pack_id=open" stands for the pack that was opened.
    const auto openFirstPack = [] (EditorTestAccess& w) { w.openPack (w.resultRows()[0]->sound); };
    const auto chooseEverything = [] (EditorTestAccess& w)
    {
        w.typeFilter().setSelectedId (2, juce::sendNotificationSync);
        w.genreFilter().applyChoice (3);
        w.instrumentFilter().applyChoice (3);
        w.labelFilter().applyChoice (2);
        KeyPanel panel (w.keyFilter());
        panel.choose (6);    // F#/Gb
        panel.choose (12);   // Major
        chooseTempoRange (w, 100, 124);
        w.sortBox().setSelectedId (2, juce::sendNotificationSync);
    };

    const std::vector<Case> cases {
        { "nothing chosen", [] (EditorTestAccess&) {}, searchQuery ({ "order_by=-purchases" }) },
        { "type Loops", [] (EditorTestAccess& w) { w.typeFilter().setSelectedId (2, juce::sendNotificationSync); },
          searchQuery ({ "type=loop", "order_by=-purchases" }) },
        { "type One-Shots", [] (EditorTestAccess& w) { w.typeFilter().setSelectedId (3, juce::sendNotificationSync); },
          searchQuery ({ "type=oneshot", "order_by=-purchases" }) },
        { "type chosen, then Type: All again",
          [] (EditorTestAccess& w)
          {
              w.typeFilter().setSelectedId (2, juce::sendNotificationSync);
              w.typeFilter().setSelectedId (1, juce::sendNotificationSync);
          },
          searchQuery ({ "order_by=-purchases" }) },
        { "genres in the order chosen",
          [] (EditorTestAccess& w)
          {
              w.genreFilter().applyChoice (2);
              w.genreFilter().applyChoice (1);
          },
          searchQuery ({ "categories=deep-house", "categories=afro-house", "order_by=-purchases" }) },
        { "instruments", [] (EditorTestAccess& w) { w.instrumentFilter().applyChoice (3); },
          searchQuery ({ "categories_2=bass", "order_by=-purchases" }) },
        { "labels",
          [] (EditorTestAccess& w)
          {
              w.labelFilter().applyChoice (12);
              w.labelFilter().applyChoice (2);
          },
          searchQuery ({ "label=ixa", "label=moss-meridian", "order_by=-purchases" }) },
        { "key tonic and quality",
          [] (EditorTestAccess& w)
          {
              KeyPanel panel (w.keyFilter());
              panel.choose (9);    // A
              panel.choose (13);   // Minor
          },
          searchQuery ({ "key_tonic=10", "key_quality=2", "order_by=-purchases" }) },
        { "key quality alone", [] (EditorTestAccess& w) { KeyPanel (w.keyFilter()).choose (12); },
          searchQuery ({ "key_quality=1", "order_by=-purchases" }) },
        { "atonal", [] (EditorTestAccess& w) { KeyPanel (w.keyFilter()).choose (14); },
          searchQuery ({ "key_quality=atonal", "order_by=-purchases" }) },
        { "exact tempo",
          [] (EditorTestAccess& w)
          {
              chooseTempoMode (w, 2);
              w.bpmSlider().setValue (97, juce::dontSendNotification);
              w.beginSearch (1);
          },
          searchQuery ({ "bpm_method=exact", "bpm__exact=97", "order_by=-purchases" }) },
        { "tempo range",
          [] (EditorTestAccess& w)
          {
              chooseTempoRange (w, 90, 131);
              w.beginSearch (1);
          },
          searchQuery ({ "bpm_method=range", "bpm__min=90", "bpm__max=131", "order_by=-purchases" }) },
        { "a range kept through Exact sends only the exact tempo",
          [] (EditorTestAccess& w)
          {
              chooseTempoRange (w, 90, 131);
              chooseTempoMode (w, 2);
              w.beginSearch (1);
          },
          searchQuery ({ "bpm_method=exact", "bpm__exact=120", "order_by=-purchases" }) },
        { "tempo values without a tempo mode",
          [] (EditorTestAccess& w)
          {
              chooseTempoRange (w, 90, 131);
              chooseTempoMode (w, 1);
              w.beginSearch (1);
          },
          searchQuery ({ "order_by=-purchases" }) },
        // The service's fourth sort, Name A-Z, is left out, so item 4 is the fifth sort.
        { "sort after an alphabetical one", [] (EditorTestAccess& w) { w.sortBox().setSelectedId (4, juce::sendNotificationSync); },
          searchQuery ({ "order_by=bpm" }) },
        { "open pack", openFirstPack, searchQuery ({ "order_by=-purchases", "pack_id=open" }) },
        { "everything in sample results", [=] (EditorTestAccess& w)
          {
              openFirstPack (w);
              chooseEverything (w);
          },
          searchQuery ({ "type=loop", "bpm_method=range", "bpm__min=100", "bpm__max=124", "key_tonic=7",
                         "key_quality=1", "categories=techno", "categories_2=bass", "label=moss-meridian",
                         "order_by=-created", "pack_id=open" }) },
        { "everything in pack results: genres, instruments and the sort only",
          [=] (EditorTestAccess& w)
          {
              chooseEverything (w);
              w.packsButton().triggerClick();
              pumpUntil ([&] { return w.packsMode(); });
          },
          searchQuery ({ "categories=techno", "categories_2=bass", "order_by=-created" }), packsPath },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto window = openWithVocabulary();
        c.choose (window);
        waitForSearch();

        auto expected = c.expected;

        for (auto& pair : expected)
            if (pair == "pack_id=open")
                pair = "pack_id=" + juce::String (window.currentPackId()).toStdString();

        EXPECT_EQ (lastQuery (c.path), expected);
    }
}

TEST_F (FilterBarTest, TheVocabularyFillsTheControls)
{
    serveVocabulary (smallVocabulary());
    auto window = openWithVocabulary();

    using Items = std::vector<std::pair<int, juce::String>>;
    EXPECT_EQ (comboItems (window.typeFilter()), (Items { { 1, "Type: All" }, { 2, "Type: Loops" }, { 3, "Type: One-Shots" } }));
    EXPECT_EQ (window.typeFilter().getSelectedId(), 1);

    // Name A-Z is removed from the list itself, so item ids and list positions stay aligned.
    EXPECT_EQ (comboItems (window.sortBox()), (Items { { 1, "Sort: Popular" }, { 2, "Sort: Newest" } }));
    EXPECT_EQ (window.sortBox().getSelectedId(), 1);
    EXPECT_EQ (window.filterOptions().sorts, (FilterChoiceList { { "-purchases", "Popular" }, { "-created", "Newest" } }));

    EXPECT_EQ (window.genreFilter().options, (FilterChoiceList { { "house", "House" }, { "techno", "Techno" } }));
    EXPECT_EQ (window.instrumentFilter().options, (FilterChoiceList { { "bass", "Bass" } }));
    EXPECT_EQ (window.labelFilter().options, (FilterChoiceList { { "acme-id", "acme" }, { "moss", "Moss Meridian" } }));
    EXPECT_EQ (window.genreFilter().getButtonText(), "Genre: All");

    auto& slider = window.bpmSlider();
    EXPECT_EQ (slider.getMinimum(), 70.0);
    EXPECT_EQ (slider.getMaximum(), 180.0);
    EXPECT_EQ (slider.getInterval(), 1.0);
    EXPECT_EQ (rangeMinimum (slider), 70.0);
    EXPECT_EQ (rangeMaximum (slider), 180.0);
    EXPECT_EQ (slider.getValue(), 120.0);

    window.sortBox().setSelectedId (2, juce::sendNotificationSync);
    waitForSearch();
    EXPECT_EQ (lastQuery(), searchQuery ({ "order_by=-created" }));
}

TEST_F (FilterBarTest, AlphabeticalSortsAreLeftOutAndAnEmptySortSendsPopular)
{
    struct Case
    {
        const char* name;
        const char* sorts;
        std::vector<juce::String> items;
        int choose;
        const char* orderBy;
    };

    const Case cases[] = {
        { "every spelling of alphabetical",
          R"json([{"id": "-purchases", "title": "Popular"}, {"id": "a", "title": "Name A-Z"},
              {"id": "b", "title": "Name (A\u2013Z)"}, {"id": "c", "title": "Alphabetical"},
              {"id": "d", "title": "title a-z"}, {"id": "e", "title": "ALPHABET"}, {"id": "-created", "title": "Newest"}])json",
          { "Sort: Popular", "Sort: Newest" }, 2, "-created" },
        { "no sorts", "[]", {}, 1, "-purchases" },
        { "a sort without an identifier", R"([{"id": "", "title": "Relevance"}])", { "Sort: Relevance" }, 1, "-purchases" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        serveVocabulary (juce::JSON::parse (juce::String (R"({"sorts": )") + c.sorts + "}"));
        auto window = openWithVocabulary();

        std::vector<juce::String> items;
        for (const auto& item : comboItems (window.sortBox()))
            items.push_back (item.second);
        EXPECT_EQ (items, c.items);

        window.sortBox().setSelectedId (c.choose, juce::dontSendNotification);
        window.beginSearch (1);
        waitForSearch();
        EXPECT_EQ (LocalService::pairValues (requests (samplesPath)[requestCount (samplesPath) - 1]["query"], "order_by"),
                   juce::StringArray (c.orderBy));
    }
}

TEST_F (FilterBarTest, TheServiceTempoRangeIsFixedUpWhenItMakesNoSense)
{
    struct Case
    {
        const char* name;
        const char* bpm;
        double minimum, maximum, value;
    };

    // The value is the host tempo of the last re-render (120 in a new window), held in range.
    const Case cases[] = {
        { "a sensible range", R"("bpm": {"minimum": 60, "maximum": 200})", 60, 200, 120 },
        { "minimum 0", R"("bpm": {"minimum": 0, "maximum": 300})", 40, 300, 120 },
        { "a negative minimum", R"("bpm": {"minimum": -10, "maximum": 100})", 40, 100, 100 },
        { "maximum below the minimum", R"("bpm": {"minimum": 90, "maximum": 80})", 90, 250, 120 },
        { "maximum equal to the minimum", R"("bpm": {"minimum": 130, "maximum": 130})", 130, 250, 130 },
        { "bounds missing", R"("bpm": {})", 40, 250, 120 },
        { "no bpm object", R"("bpm": null)", 40, 250, 120 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        serveVocabulary (smallVocabulary (c.bpm));
        auto window = openWithVocabulary();
        auto& slider = window.bpmSlider();
        EXPECT_EQ (slider.getMinimum(), c.minimum);
        EXPECT_EQ (slider.getMaximum(), c.maximum);
        EXPECT_EQ (rangeMinimum (slider), c.minimum) << "the range values start at the range's ends";
        EXPECT_EQ (rangeMaximum (slider), c.maximum);
        EXPECT_EQ (slider.getValue(), c.value);
    }
}

TEST_F (FilterBarTest, AFailedVocabularyLoadIsReportedAndSearchesGoOnWithout)
{
    struct Case
    {
        const char* name;
        const char* fault;
    };

    const Case cases[] = {
        { "no answer", R"({"body": "drop"})" },
        { "status 500", R"({"status": 500})" },
        { "status 404 with a JSON object", R"({"status": 404, "body": "json", "json": {"types": []}})" },
        { "not JSON", R"({"body": "non-json"})" },
        { "JSON null", R"({"body": "null"})" },
        { "a JSON array", R"({"body": "json", "json": [{"id": "loop", "title": "Loops"}]})" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (service->reset());
        openWithFailedVocabulary (juce::JSON::parse (c.fault));
        auto window = access();
        EXPECT_EQ (requestCount (filtersPath), 1) << "no retry";
        releaseFirstSearch();
        waitForSearch();

        EXPECT_FALSE (window.filterOptions().ok);
        EXPECT_EQ (window.typeFilter().getNumItems(), 0);
        EXPECT_EQ (window.sortBox().getNumItems(), 0);
        EXPECT_TRUE (window.genreFilter().options.empty());
        EXPECT_EQ (window.labelFilter().getButtonText(), "Label: All");
        EXPECT_EQ (window.bpmSlider().getMinimum(), 40.0);
        EXPECT_EQ (window.bpmSlider().getMaximum(), 250.0);

        window.beginSearch (1);
        waitForSearch();
        EXPECT_EQ (lastQuery(), searchQuery ({ "order_by=-purchases" }));
        EXPECT_EQ (window.resultRows().size(), 40u) << "searches still work";
    }
}

TEST_F (FilterBarTest, ActiveFiltersAreMarkedAndEachClearButtonClearsItsOwn)
{
    struct Case
    {
        const char* name;
        std::function<void (EditorTestAccess&)> activate;
        std::function<bool (EditorTestAccess&)> cleared;
        const char* tooltip;
    };

    const std::vector<Case> cases {
        { "type", [] (EditorTestAccess& w) { w.typeFilter().setSelectedId (3, juce::sendNotificationSync); },
          [] (EditorTestAccess& w) { return w.typeFilter().getSelectedId() == 1; }, "Clear Type filter" },
        { "genre", [] (EditorTestAccess& w) { w.genreFilter().applyChoice (1); },
          [] (EditorTestAccess& w) { return w.genreFilter().selected.isEmpty(); }, "Clear Genre filter" },
        { "instrument", [] (EditorTestAccess& w) { w.instrumentFilter().applyChoice (1); },
          [] (EditorTestAccess& w) { return w.instrumentFilter().selected.isEmpty(); }, "Clear Instrument filter" },
        { "label", [] (EditorTestAccess& w) { w.labelFilter().applyChoice (1); },
          [] (EditorTestAccess& w) { return w.labelFilter().selected.isEmpty(); }, "Clear Label filter" },
        // A quality alone narrows the search too.
        { "key with only a quality", [] (EditorTestAccess& w) { KeyPanel (w.keyFilter()).choose (13); },
          [] (EditorTestAccess& w) { return w.keyFilter().quality.isEmpty() && w.keyFilter().getButtonText() == "Key: All"; },
          "Clear Key filter" },
        { "tempo",
          [] (EditorTestAccess& w)
          {
              chooseTempoMode (w, 2);
              w.beginSearch (1);
          },
          [] (EditorTestAccess& w) { return w.bpmModeBox().getSelectedId() == 1; }, "Clear BPM filter" },
    };

    auto window = openWithVocabulary();
    const auto controls = filterControls (window);

    for (size_t i = 0; i < controls.size(); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        auto& clearButton = window.clearFilterButtons()[i];
        ASSERT_EQ (clearButton.getParentComponent(), controls[i]);
        EXPECT_EQ (clearButton.getTooltip(), cases[i].tooltip);
        EXPECT_EQ (clearButton.getTitle(), cases[i].tooltip);

        cases[i].activate (window);
        waitForSearch();

        for (size_t j = 0; j < controls.size(); ++j)
        {
            EXPECT_EQ (isActive (*controls[j]), i == j) << "control " << j;
            EXPECT_EQ (window.clearFilterButtons()[j].isVisible(), i == j) << "clear button " << j;
        }

        // 25 px in from the control's right edge, 3 px down, 22 x 22, in front of the control's text.
        EXPECT_EQ (clearButton.getBounds(), juce::Rectangle<int> (controls[i]->getWidth() - 25, 3, 22, 22));
        EXPECT_EQ (controls[i]->getIndexOfChildComponent (&clearButton), controls[i]->getNumChildComponents() - 1);

        const auto searches = requestCount (samplesPath);
        clearButton.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return ! isActive (*controls[i]); }));
        waitForSearch();

        EXPECT_TRUE (cases[i].cleared (window));
        EXPECT_FALSE (clearButton.isVisible());
        EXPECT_EQ (requestCount (samplesPath), searches + 1) << "one search for page 1";
        EXPECT_EQ (lastQuery(), searchQuery ({ "order_by=-purchases" }));
    }
}

TEST_F (FilterBarTest, ActiveMarksDoNotDependOnPackResultsAndFollowTheirControls)
{
    auto window = openWithVocabulary();

    // Marks are the controls' state, whatever the results show.
    window.typeFilter().setSelectedId (2, juce::dontSendNotification);
    window.labelFilter().applyChoice (1);
    window.setResultKind (true);
    waitForSearch();
    EXPECT_TRUE (isActive (window.typeFilter()));
    EXPECT_TRUE (isActive (window.labelFilter()));

    // Every mark gives its control the ink background, active or not.
    for (auto* control : filterControls (window))
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (control))
            EXPECT_EQ (box->findColour (juce::ComboBox::backgroundColourId), ThemeColours::ink);
        else
            EXPECT_EQ (control->findColour (juce::TextButton::buttonColourId), ThemeColours::ink);
    }
}

TEST_F (FilterBarTest, ClearingTheTempoKeepsItsValuesAndClearFiltersResetsEverything)
{
    auto window = openWithVocabulary();
    auto& slider = window.bpmSlider();

    // The host's tempo reaches the window with its next re-render.
    PreviewRenderTestAccess::setHostBpm (*processor, 97.0);
    ASSERT_TRUE (pumpUntil ([&] { return window.lastHostBpm() == 97.0; }));

    chooseTempoRange (window, 90, 131);
    window.beginSearch (1);
    waitForSearch();

    window.clearFilterButtons()[5].triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return window.bpmModeBox().getSelectedId() == 1; }));
    waitForSearch();
    EXPECT_EQ (rangeMinimum (slider), 90.0) << "the tempo's clear button keeps the range values";
    EXPECT_EQ (rangeMaximum (slider), 131.0);
    EXPECT_FALSE (window.setBpmButton().isVisible());

    // Every filter and the sort, then "Clear filters".
    window.typeFilter().setSelectedId (2, juce::dontSendNotification);
    window.genreFilter().applyChoice (1);
    window.instrumentFilter().applyChoice (2);
    window.labelFilter().applyChoice (3);
    KeyPanel (window.keyFilter()).choose (4);
    chooseTempoRange (window, 100, 110);
    window.sortBox().setSelectedId (3, juce::dontSendNotification);
    window.beginSearch (1);
    waitForSearch();

    const auto searches = requestCount (samplesPath);
    window.clearFiltersButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return window.sortBox().getSelectedId() == 1; }));
    waitForSearch();

    EXPECT_EQ (window.typeFilter().getSelectedId(), 1);
    EXPECT_EQ (window.bpmModeBox().getSelectedId(), 1);
    EXPECT_EQ (window.genreFilter().getButtonText(), "Genre: All");
    EXPECT_EQ (window.instrumentFilter().getButtonText(), "Instrument: All");
    EXPECT_EQ (window.labelFilter().getButtonText(), "Label: All");
    EXPECT_EQ (window.keyFilter().getButtonText(), "Key: All");
    EXPECT_TRUE (window.keyFilter().tonic.isEmpty());
    EXPECT_EQ (rangeMinimum (slider), slider.getMinimum()) << "the range values go back to the range's ends";
    EXPECT_EQ (rangeMaximum (slider), slider.getMaximum());
    EXPECT_EQ (slider.getValue(), 97.0) << "the value goes back to the host tempo";
    EXPECT_EQ (window.bpmPopupBox().getComponent(), nullptr) << "nothing opens";

    for (auto* control : filterControls (window))
        EXPECT_FALSE (isActive (*control));

    EXPECT_EQ (requestCount (samplesPath), searches + 1);
    EXPECT_EQ (lastQuery(), searchQuery ({ "order_by=-purchases" }));
}

TEST_F (FilterBarTest, HiddenFiltersShowOnlyTheActiveOnes)
{
    auto window = openWithVocabulary();
    const auto controls = filterControls (window);

    const auto visibleControls = [&]
    {
        std::vector<juce::Component*> visible;
        for (auto* control : controls)
            if (control->isVisible())
                visible.push_back (control);
        return visible;
    };

    // At 980 px every filter shows in one row of six 148 px cells.
    EXPECT_EQ (window.filtersButton().getButtonText(), "Hide filters");
    EXPECT_EQ (visibleControls().size(), 6u);
    EXPECT_EQ (window.keyFilter().getBounds(), juce::Rectangle<int> (24 + 3 * 156, 184, 148, 38));
    EXPECT_EQ (window.resultsViewport().getY(), 234);

    window.genreFilter().applyChoice (1);
    KeyPanel (window.keyFilter()).choose (0);
    waitForSearch();

    // The Filters button lays the window out again and never searches.
    ASSERT_TRUE (waitForBackgroundJobs());
    const auto searches = requestCount (samplesPath);
    window.filtersButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! window.showFilters(); }));
    EXPECT_FALSE (window.searchInFlight());
    ASSERT_TRUE (waitForBackgroundJobs());
    EXPECT_EQ (requestCount (samplesPath), searches);
    EXPECT_EQ (window.filtersButton().getButtonText(), juce::String ("Filters  ") + juce::String::charToString (0x2193));

    // The two active ones share the row, each half of 932 px less 4.
    EXPECT_EQ (visibleControls(), (std::vector<juce::Component*> { &window.genreFilter(), &window.keyFilter() }));
    EXPECT_EQ (window.genreFilter().getBounds(), juce::Rectangle<int> (24, 184, 462, 38));
    EXPECT_EQ (window.keyFilter().getBounds(), juce::Rectangle<int> (494, 184, 462, 38));
    EXPECT_EQ (window.resultsViewport().getY(), 234);

    // Pack results show only genre and instrument, whatever else is active.
    window.setResultKind (true);
    waitForSearch();
    EXPECT_EQ (visibleControls(), (std::vector<juce::Component*> { &window.genreFilter() }));
    EXPECT_EQ (window.genreFilter().getBounds(), juce::Rectangle<int> (24, 184, 932, 38));
    window.setResultKind (false);
    waitForSearch();

    // Nothing active: the row and its gap go.
    window.clearFilter (1);
    waitForSearch();
    window.clearFilter (4);
    waitForSearch();
    EXPECT_TRUE (visibleControls().empty());
    EXPECT_EQ (window.resultsViewport().getY(), 176 + 12);

    window.filtersButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return window.showFilters(); }));
    EXPECT_EQ (window.filtersButton().getButtonText(), "Hide filters");
    EXPECT_EQ (visibleControls().size(), 6u);
    EXPECT_EQ (window.resultsViewport().getY(), 234);
    EXPECT_FALSE (window.searchInFlight());
}

TEST_F (FilterBarTest, APublisherLinkFiltersByItsLabelAndLeavesTheOpenPack)
{
    auto window = openWithVocabulary();

    // Inside an open pack, with a search text, every filter and a sort set.
    window.setResultKind (true);
    waitForSearch();
    window.openPack (window.resultRows()[0]->sound);
    waitForSearch();
    ASSERT_NE (window.currentPackId(), 0);
    ASSERT_FALSE (window.resultRows().empty());

    // Every filter and a sort set as the controls hold them, without searching again, so that
    // the rows stay those of the open pack.
    window.searchBox().setText ("loop", false);
    window.typeFilter().setSelectedId (2, juce::dontSendNotification);
    window.genreFilter().selected = juce::StringArray ("techno");
    window.instrumentFilter().selected = juce::StringArray ("bass");
    window.labelFilter().selected = juce::StringArray ("ixa");
    window.keyFilter().tonic = "3";
    window.keyFilter().quality = "2";
    window.keyFilter().updateText();
    chooseTempoRange (window, 90, 131);
    window.sortBox().setSelectedId (2, juce::dontSendNotification);

    auto& row = *window.resultRows()[0];
    const auto publisher = row.sound.publisher;
    const auto label = std::find_if (window.filterOptions().labels.begin(), window.filterOptions().labels.end(),
                                     [&] (const FilterChoice& choice) { return choice.second == publisher; });
    ASSERT_NE (label, window.filterOptions().labels.end()) << publisher;
    const auto labelId = label->first;

    // The row goes with the next answer, so it is not touched after its click.
    row.publisherLink.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return window.currentPackId() == 0; }));
    waitForSearch();

    EXPECT_TRUE (window.searchBox().getText().isEmpty());
    EXPECT_EQ (window.keyFilter().getButtonText(), "Key: All");
    EXPECT_TRUE (window.genreFilter().selected.isEmpty());
    EXPECT_TRUE (window.instrumentFilter().selected.isEmpty());
    EXPECT_EQ (window.typeFilter().getSelectedId(), 1);
    EXPECT_EQ (window.bpmModeBox().getSelectedId(), 1);
    EXPECT_EQ (window.labelFilter().selected, juce::StringArray (labelId)) << "exactly that label";
    EXPECT_EQ (window.labelFilter().getButtonText(), "Label: " + publisher);
    EXPECT_EQ (window.sortBox().getSelectedId(), 2) << "the sort stays";
    EXPECT_EQ (rangeMinimum (window.bpmSlider()), 90.0) << "the tempo values stay";
    EXPECT_EQ (rangeMaximum (window.bpmSlider()), 131.0);
    EXPECT_FALSE (window.packsMode());
    EXPECT_EQ (window.lastPackId(), 0) << "the pack is forgotten";
    EXPECT_FALSE (window.backToPacksButton().isVisible());
    EXPECT_TRUE (window.soundsButton().getToggleState());
    EXPECT_EQ (lastQuery(), searchQuery ({ ("label=" + labelId).toStdString(), "order_by=-created" }));
}

TEST_F (FilterBarTest, APublisherMatchesItsLabelIgnoringCaseOrSaysItHasNone)
{
    serveVocabulary (smallVocabulary());
    auto window = openWithVocabulary();

    window.filterByPublisher ("ACME");
    waitForSearch();
    EXPECT_EQ (window.labelFilter().selected, juce::StringArray ("acme-id"));
    EXPECT_EQ (window.labelFilter().getButtonText(), "Label: acme");
    EXPECT_EQ (lastQuery(), searchQuery ({ "label=acme-id", "order_by=-purchases" }));

    // An unknown publisher changes nothing but the status line, and searches nothing.
    window.genreFilter().applyChoice (1);
    waitForSearch();
    ASSERT_TRUE (waitForBackgroundJobs());
    const auto searches = requestCount (samplesPath);
    window.filterByPublisher ("Nobody Records");
    EXPECT_EQ (window.statusLabel().getText(), "Label filter unavailable for Nobody Records. Please refresh the catalogue.");
    EXPECT_TRUE (window.temporaryStatusText().isEmpty()) << "shown directly, not as a temporary text";
    EXPECT_FALSE (window.searchInFlight());
    EXPECT_EQ (window.labelFilter().selected, juce::StringArray ("acme-id"));
    EXPECT_EQ (window.genreFilter().selected, juce::StringArray ("house"));
    ASSERT_TRUE (waitForBackgroundJobs());
    EXPECT_EQ (requestCount (samplesPath), searches);
}

TEST_F (FilterBarTest, WithoutLabelsAPublisherLinkSaysSo)
{
    openWithFailedVocabulary (juce::JSON::parse (R"({"status": 500})"));
    auto window = access();
    releaseFirstSearch();
    waitForSearch();

    window.filterByPublisher ("ACME");
    EXPECT_EQ (window.statusLabel().getText(), "Label filter unavailable for ACME. Please refresh the catalogue.");
    EXPECT_TRUE (window.labelFilter().selected.isEmpty());
    EXPECT_FALSE (window.searchInFlight());
}

TEST_F (FilterBarTest, AChoiceMenuListsTheOptionsWithTheirTicksWithPointerOnWindow)
{
    serveVocabulary (smallVocabulary());
    auto window = openWithVocabulary();
    // Menus open only for a window on the desktop, and close themselves without the focus.
    ASSERT_TRUE (showOnDesktopWithFocus (*editor, { 600, 450 }, { 968, 704 }));
    auto& genre = window.genreFilter();

    const auto openMenu = [&]
    {
        genre.showChoices();
        EXPECT_TRUE (pumpUntil ([&] { return openMenuIn (*editor) != nullptr; })) << "the menu never opened";
        return menuItemsOf (openMenuIn (*editor));
    };

    const auto waitForMenuToClose = [&] { EXPECT_TRUE (pumpUntil ([&] { return openMenuIn (*editor) == nullptr; })); };
    using Items = std::vector<MenuItem>;

    // Nothing chosen: the clear item is disabled.
    auto items = openMenu();
    EXPECT_EQ (items, (Items { { "Clear genre filter", false, false }, { "", false, false },
                               { "House", true, false }, { "Techno", true, false } }));
    auto* menu = openMenuIn (*editor);
    ASSERT_NE (menu, nullptr);
    EXPECT_GE (menu->getWidth(), genre.getWidth()) << "at least as wide as the button";
    EXPECT_EQ (menu->getChildComponent (2)->getHeight(), 32);
    EXPECT_GE (menu->getScreenY(), genre.getScreenBounds().getCentreY()) << "under the button";

    // Choosing an option selects it and searches page 1.
    const auto searches = requestCount (samplesPath);
    items[3].handler->getActions().invoke (juce::AccessibilityActionType::press);
    ASSERT_TRUE (pumpUntil ([&] { return genre.selected == juce::StringArray ("techno"); }));
    waitForSearch();
    waitForMenuToClose();
    EXPECT_EQ (requestCount (samplesPath), searches + 1);
    EXPECT_EQ (lastQuery(), searchQuery ({ "categories=techno", "order_by=-purchases" }));
    EXPECT_EQ (genre.getButtonText(), "Genre: Techno");

    // The choice is ticked and the clear item enabled; dismissing changes nothing.
    items = openMenu();
    EXPECT_EQ (items, (Items { { "Clear genre filter", true, false }, { "", false, false },
                               { "House", true, false }, { "Techno", true, true } }));
    juce::PopupMenu::dismissAllActiveMenus();
    waitForMenuToClose();
    ASSERT_TRUE (waitForBackgroundJobs());
    EXPECT_EQ (genre.selected, juce::StringArray ("techno"));
    EXPECT_EQ (requestCount (samplesPath), searches + 1) << "a dismissed menu searches nothing";

    // The clear item clears the filter and searches.
    items = openMenu();
    items[0].handler->getActions().invoke (juce::AccessibilityActionType::press);
    ASSERT_TRUE (pumpUntil ([&] { return genre.selected.isEmpty(); }));
    waitForSearch();
    EXPECT_EQ (lastQuery(), searchQuery ({ "order_by=-purchases" }));
    waitForMenuToClose();

    // Without options (a failed vocabulary load) the menu says so.
    genre.setOptions ({});
    EXPECT_EQ (openMenu(), (Items { { "Clear genre filter", false, false }, { "", false, false },
                                    { "No options available", false, false } }));
    juce::PopupMenu::dismissAllActiveMenus();
    waitForMenuToClose();
}

// Two instances' windows: closing one closes its own menu and leaves the other's open.
TEST_F (FilterBarTest, ClosingAWindowLeavesAnotherInstancesMenuOpenWithPointerOnWindow)
{
    serveVocabulary (smallVocabulary());
    // The second instance; its window goes as a host's wrapper closes it, whatever the outcome.
    struct Instance
    {
        TessunAudioProcessor processor;
        std::unique_ptr<TessunAudioProcessorEditor> editor { dynamic_cast<TessunAudioProcessorEditor*> (processor.createEditorIfNeeded()) };

        ~Instance()
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
    } instance;

    ASSERT_NE (instance.editor, nullptr);
    auto& other = instance.editor;
    EditorTestAccess otherWindow (*other);

    // The pointer rests in the other window's bottom-left corner, where no control is and which
    // the first window does not cover; so the other window keeps the focus, and with it the
    // menus, while the first one closes. Shown, the window starts its work.
    const juce::Point<int> restingPoint (12, 704);
    ASSERT_TRUE (showOnDesktopWithFocus (*other, { 0, 0 }, restingPoint));
    ASSERT_TRUE (pumpUntil ([&] { return otherWindow.filterOptions().ok && ! otherWindow.searchInFlight(); }));
    const auto pointerToOther = [&]
    {
        // The pointer goes into the other window and the window takes the focus, as a click in
        // it would give it (the test display's window manager leaves the focus to the windows).
        // A held-still pointer's events can wait in the X queue, so the wait nudges it as a hand
        // would, and a missed entry is made again from the bare screen (top right: neither
        // window covers it).
        const auto focused = [&] { return other->getPeer() != nullptr && other->getPeer()->isFocused(); };

        for (int attempt = 0; attempt < 4; ++attempt)
        {
            if (attempt > 0)
            {
                juce::Desktop::setMousePosition ({ 1560, 40 });
                pumpFor (100);
            }

            juce::Desktop::setMousePosition (other->localPointToGlobal (restingPoint));
            other->toFront (true);

            if (pumpUntilNudging (focused, 15000))
                return true;
        }

        return false;
    };

    otherWindow.genreFilter().showChoices();
    ASSERT_TRUE (pumpUntil ([&] { return openMenuIn (*other) != nullptr; })) << "the menu never opened";
    const juce::Component::SafePointer<juce::Component> otherMenu (openMenuIn (*other));

    // The first window closes without a menu of its own open, and then with one.
    for (const bool withOwnMenu : { false, true })
    {
        SCOPED_TRACE (withOwnMenu ? "with its own menu open" : "without a menu of its own");
        openWithVocabulary();
        ASSERT_TRUE (showOnDesktopWithFocus (*editor, { 600, 450 }, { 968, 704 }));
        juce::Component::SafePointer<juce::Component> ownMenu;

        if (withOwnMenu)
        {
            access().instrumentFilter().showChoices();
            ASSERT_TRUE (pumpUntil ([&] { return openMenuIn (*editor) != nullptr; })) << "the menu never opened";
            ownMenu = openMenuIn (*editor);
        }

        ASSERT_TRUE (pointerToOther()) << "the other window never got the focus back";
        ASSERT_EQ (openMenuIn (*other), otherMenu.getComponent());
        closeWindow();
        EXPECT_TRUE (pumpUntil ([&] { return ownMenu == nullptr; })) << "the closed window's menu is left over";
        pumpFor (200);
        ASSERT_NE (otherMenu, nullptr) << "the other window's menu was closed";
        EXPECT_EQ (openMenuIn (*other), otherMenu.getComponent()) << "the other window's menu was hidden";
    }

    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (pumpUntil ([&] { return otherMenu == nullptr; }));
}

TEST_F (FilterBarTest, AnActiveTypeBoxShowsTheDoubleRingInsteadOfTheChevron)
{
    auto window = openWithVocabulary();
    auto& box = window.typeFilter();

    // The box's own drawing, without its text and its clear button.
    const auto draw = [&] { return box.createComponentSnapshot (box.getLocalBounds(), false); };

    // The chevron's tip, centred in the arrow area right of the box's text.
    const auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    const auto arrowX = (float) label->getRight() + (float) (box.getWidth() - label->getRight() - 9) / 2.0f;
    const juce::Point<int> tip ((int) (arrowX + 4.5f), (int) ((float) (box.getHeight() - 5) / 2.0f + 4.5f));
    const juce::Point<int> ring (box.getWidth() / 2, 2);

    const auto limeish = [] (juce::Colour c) { return (int) c.getGreen() - (int) c.getRed() > 0x20; };

    auto image = draw();
    EXPECT_GT (image.getPixelAt (tip.x, tip.y).getBrightness(), 0.5f) << "a resting box shows its chevron";
    EXPECT_FALSE (limeish (image.getPixelAt (ring.x, ring.y)));

    box.setSelectedId (2, juce::sendNotificationSync);
    waitForSearch();
    ASSERT_TRUE (isActive (box));
    image = draw();
    EXPECT_LT (image.getPixelAt (tip.x, tip.y).getBrightness(), 0.5f) << "no chevron on an active box";
    EXPECT_TRUE (limeish (image.getPixelAt (ring.x, ring.y))) << image.getPixelAt (ring.x, ring.y).toDisplayString (true);
    // The wide faint ring reaches 2.5 px further in than the thin one: ink tinted towards lime.
    const auto faint = image.getPixelAt (ring.x, 4);
    EXPECT_GT (faint.getGreen(), ThemeColours::ink.getGreen() + 8) << faint.toDisplayString (true);
    EXPECT_LT (faint.getBlue(), ThemeColours::ink.getBlue()) << faint.toDisplayString (true);
    EXPECT_LT (faint.getGreen(), image.getPixelAt (ring.x, ring.y).getGreen());

    window.clearFilterButtons()[0].triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! isActive (box); }));
    waitForSearch();
    image = draw();
    EXPECT_GT (image.getPixelAt (tip.x, tip.y).getBrightness(), 0.5f) << "unmarking brings the chevron back";
    EXPECT_FALSE (limeish (image.getPixelAt (ring.x, ring.y)));
}

//==================================================================================================
// The multiple-choice button and the clear button on their own.

TEST (ClearFilterButtonTest, DrawsAnXAndABackgroundOnlyWhenPointedAt)
{
    ClearFilterButton button;
    button.setSize (22, 22);
    EXPECT_EQ (button.getName(), "Clear filter");

    const auto draw = [&] (bool highlighted, bool down)
    {
        juce::Image image (juce::Image::ARGB, 22, 22, true);
        juce::Graphics g (image);
        button.paintButton (g, highlighted, down);
        return image;
    };

    // The x crosses the centre; the background shows in a corner of the button.
    struct Case
    {
        bool highlighted, down;
        int cornerAlpha;
    };

    const Case cases[] = { { false, false, 0 }, { false, true, 0 }, { true, false, 26 }, { true, true, 51 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.highlighted ? "pointed at" : "resting") + (c.down ? ", pressed" : ""));
        const auto image = draw (c.highlighted, c.down);
        EXPECT_EQ (image.getPixelAt (11, 11).getAlpha(), 255) << "the x";
        EXPECT_NEAR ((int) image.getPixelAt (3, 11).getAlpha(), c.cornerAlpha, 1);
    }
}


TEST (MultiSelectFilterTest, ChoicesToggleInTheOrderChosenAndNameTheButton)
{
    MultiSelectFilter filter ("Genre");
    int changes = 0;
    filter.onChange = [&] { ++changes; };
    EXPECT_EQ (filter.getButtonText(), "Genre: All");

    // Two identifiers that differ only in case are two options.
    filter.setOptions ({ { "house", "House" }, { "techno", "Techno" }, { "House", "Big House" } });
    EXPECT_EQ (changes, 0);

    struct Step
    {
        int menuResult;
        juce::StringArray selected;
        const char* text;
        int changes;
    };

    const Step steps[] = {
        { 2, { "techno" }, "Genre: Techno", 1 },
        { 1, { "techno", "house" }, "Genre (2)", 2 },
        { 3, { "techno", "house", "House" }, "Genre (3)", 3 },
        { 2, { "house", "House" }, "Genre (2)", 4 },
        { 3, { "house" }, "Genre: House", 5 },
        { 0, { "house" }, "Genre: House", 5 },    // dismissed
        { 4, { "house" }, "Genre: House", 5 },    // past the options
        { -1, { "house" }, "Genre: House", 5 },
        { 999999, { "house" }, "Genre: House", 5 },
        { MultiSelectFilter::clearItemId, {}, "Genre: All", 6 },
        { MultiSelectFilter::clearItemId, {}, "Genre: All", 7 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.menuResult);
        filter.applyChoice (step.menuResult);
        EXPECT_EQ (filter.selected, step.selected);
        EXPECT_EQ (filter.getButtonText(), step.text);
        EXPECT_EQ (changes, step.changes);
    }

    // An identifier that no option has names itself.
    filter.selected = juce::StringArray ("garage");
    filter.updateText();
    EXPECT_EQ (filter.getButtonText(), "Genre: garage");

    filter.clearSelection();
    EXPECT_EQ (filter.getButtonText(), "Genre: All");
    filter.applyChoice (1);
    filter.setOptions ({ { "ambient", "Ambient" } });
    EXPECT_TRUE (filter.selected.isEmpty()) << "new options forget the selection";
    EXPECT_EQ (filter.getButtonText(), "Genre: All");
    EXPECT_EQ (changes, 8) << "neither clearSelection nor setOptions calls onChange";
}

} // namespace talvoren

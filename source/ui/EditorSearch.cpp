// The road of a search: one search at a time with at most one page waiting, the loading state
// for slow answers, the result list and its rows, paging, the status line, and the Sounds/Packs
// switch with the navigation into and out of one pack.

#include "TessunAudioProcessorEditor.h"

#include "jobs/BackgroundJob.h"
#include "ui/widgets/ResultRow.h"

namespace talvoren
{
namespace
{
juce::String emptyListText (bool packs, bool inPack)
{
    if (packs)
        return "No packs match the selected filters.\nTry changing or clearing the filters to see more packs.";

    if (inPack)
        return "No samples in this pack match the selected filters.\n"
               "Try changing or clearing the filters to see more samples.";

    return "No sounds match the selected filters.\nTry changing or clearing the filters to see more sounds.";
}

juce::String searchFailureText (int status)
{
    if (isNoAnswerOrServerFailure (status))
        return catalogueTexts::unableToConnect;

    return "Could not load this results page. Please try searching again.";
}

Sound placeholder (juce::int64 id, const char* title, const char* key, double bpm, double duration, bool loop, bool owned)
{
    Sound sound;
    sound.id = id;
    sound.title = title;
    sound.pack = "Afro House";
    sound.publisher = "Talvoren";
    sound.key = key;
    sound.bpm = bpm;
    sound.duration = duration;
    sound.isLoop = loop;
    sound.owned = owned;
    sound.creditCost = 1;
    return sound;
}
} // namespace

void TessunAudioProcessorEditor::beginSearch (int page)
{
    updateActiveFilterMarks();
    page = juce::jmax (page, 1);

    // The running search's answer will be dropped and this page searched instead.
    if (searchInFlight)
    {
        pendingPage = page;
        return;
    }

    startSearch ({ resultView(), searchBox.getText().trim(), buildSearchRequest() }, page);
}

// The page buttons page through the search whose rows are shown, even when the controls were
// changed since by a search that failed.
void TessunAudioProcessorEditor::turnPage (int page)
{
    if (searchInFlight || ! rowsSearch.has_value())
    {
        beginSearch (page);
        return;
    }

    startSearch (*rowsSearch, juce::jmax (page, 1));
}

void TessunAudioProcessorEditor::startSearch (AskedSearch search, int page)
{
    searchLoadingShown = false;

    if (resultRows.empty())
        emptyResultsLabel.setVisible (false);

    searchInFlight = true;
    updatePaging();

    search.request.page = page;
    const auto generation = searchGeneration.fetch_add (1) + 1;

    juce::Timer::callAfterDelay (500, [safeThis = juce::Component::SafePointer<TessunAudioProcessorEditor> (this), generation, page]
    {
        if (auto* editor = safeThis.getComponent())
            editor->showSearchLoading (generation, page);
    });

    runBackgroundJob (*this,
                      [client = catalogueClient, search]
                      {
                          return search.view.packs ? client.searchPacks (search.query, search.request)
                                                   : client.searchSamples (search.query, search.request);
                      },
                      [generation, search, page] (TessunAudioProcessorEditor& editor, SearchResult result)
                      {
                          editor.finishSearch (generation, search, page, std::move (result));
                      });
}

// The box's clear() empties the text and its undo history but tells no listener, so the button
// that only shows while there is text is hidden here.
void TessunAudioProcessorEditor::clearSearchText()
{
    searchBox.clear();
    clearSearchButton.setVisible (false);
}

void TessunAudioProcessorEditor::finishSearch (juce::int64 generation, const AskedSearch& searched, int page, SearchResult result)
{
    if (generation != searchGeneration.load())
        return;

    searchInFlight = false;

    // A page asked for meanwhile wins; it is built from the controls as they are now.
    if (pendingPage > 0)
    {
        const auto nextPage = pendingPage;
        pendingPage = 0;
        beginSearch (nextPage);
        return;
    }

    if (result.ok)
    {
        rowsSearch = searched;
        currentPage = page;
        totalPages = searchPageCount (result.count);
        emptyResultsLabel.setText (emptyListText (searched.view.packs, searched.view.packId != 0), juce::dontSendNotification);
        setResults (std::move (result.sounds));
        resultsViewport.setViewPosition (0, 0);

        defaultStatusText = juce::String (result.count) + (searched.view.packs ? " catalogue packs" : " catalogue sounds");
        statusExpiryMs = 0.0;
        statusLabel.setText (defaultStatusText, juce::dontSendNotification);
    }
    else
    {
        // The rows, the page and the page count stay as they were, and the Sounds/Packs switch
        // and the pack navigation go back to the rows' own. The filter controls keep what the
        // user chose: the next change or search sends it again.
        showResultView (rowsSearch.has_value() ? rowsSearch->view : ResultView());

        const auto text = searchFailureText (result.status);
        statusLabel.setTooltip (text);
        statusLabel.setText (text, juce::dontSendNotification);

        if (resultRows.empty())
        {
            emptyResultsLabel.setText (text, juce::dontSendNotification);
            emptyResultsLabel.setVisible (true);
        }
    }

    updatePaging();
}

void TessunAudioProcessorEditor::showSearchLoading (juce::int64 generation, int page)
{
    if (generation != searchGeneration.load() || ! searchInFlight)
        return;

    searchLoadingShown = true;

    if (page == 1)
    {
        setResults ({});
        emptyResultsLabel.setText ("Loading results...", juce::dontSendNotification);
    }

    statusLabel.setText ("Searching Talvoren Sounds...", juce::dontSendNotification);
    updatePaging();
}

void TessunAudioProcessorEditor::updatePaging()
{
    const auto idle = ! searchInFlight;
    firstPageButton.setEnabled (idle && currentPage > 1);
    previousPageButton.setEnabled (idle && currentPage > 1);
    nextPageButton.setEnabled (idle && currentPage < totalPages);
    lastPageButton.setEnabled (idle && currentPage < totalPages);

    if (searchInFlight && searchLoadingShown)
        pageLabel.setText ("Loading...", juce::dontSendNotification);
    else if (totalPages == 0)
        pageLabel.setText ("No results", juce::dontSendNotification);
    else
        pageLabel.setText ("Page " + juce::String (currentPage) + " of " + juce::String (totalPages),
                           juce::dontSendNotification);
}

void TessunAudioProcessorEditor::setResults (std::vector<Sound> sounds)
{
    // A preview job in progress stops, and its result is dropped.
    previewRequestCounter->fetch_add (1);
    processor.clearPreview();
    playingRow = nullptr;

    resultRows.clear();
    emptyResultsLabel.setVisible (sounds.empty());

    for (auto& sound : sounds)
        addResultRow (std::move (sound));

    resized();
    resultsContent.repaint();
}

void TessunAudioProcessorEditor::addResultRow (Sound sound)
{
    auto row = makeResultRow (std::move (sound));
    resultsContent.addAndMakeVisible (*row);
    resultRows.push_back (std::move (row));
}

void TessunAudioProcessorEditor::showPlaceholderRows()
{
    for (auto& sound : { placeholder (1, "Bass Loop A Minor 01", "A min", 124, 0.08, true, false),
                         placeholder (2, "Bass Loop F Minor 01", "F min", 121, 0.16, true, true),
                         placeholder (3, "Drum Fill 01", "-", 121, 0.02, false, true),
                         placeholder (4, "Drum Loop 01", "-", 118, 0.04, true, true),
                         placeholder (5, "Drum Loop 06", "-", 128, 0.04, true, true),
                         placeholder (6, "Drum Loop Top 09", "-", 123, 0.09, true, false),
                         placeholder (7, "Horn Loop A Minor", "A min", 125, 0.04, true, false),
                         placeholder (8, "Lead Loop C Minor", "C min", 118, 0.08, true, false) })
        addResultRow (sound);
}

std::unique_ptr<ResultRow> TessunAudioProcessorEditor::makeResultRow (Sound sound)
{
    auto row = std::make_unique<ResultRow> (std::move (sound),
                                            [this] (ResultRow* r) { togglePreview (r, 0.0); },
                                            [this] (ResultRow* r, double fraction) { seekInRow (r, fraction); },
                                            [this] (ResultRow* r, int delta) { selectAdjacentRow (r, delta); },
                                            [this] (const Sound& pack) { openPack (pack); },
                                            [this] (const Sound& item) { downloadSample (item); },
                                            [this] (const juce::String& text) { showTemporaryStatus (text); });
    row->onPublisher = [this] (const juce::String& publisher) { filterByPublisher (publisher); };
    row->onStopPreview = [this] { stopPlayingRow(); };
    return row;
}

void TessunAudioProcessorEditor::showTemporaryStatus (const juce::String& text)
{
    temporaryStatusText = text;
    statusExpiryMs = juce::Time::getMillisecondCounterHiRes() + 4000.0;
    statusLabel.setText (text, juce::dontSendNotification);
}

void TessunAudioProcessorEditor::showStatus (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
}

TessunAudioProcessorEditor::ResultView TessunAudioProcessorEditor::resultView() const
{
    return { packsMode, currentPackId, currentPackTitle, lastPackId, lastPackTitle };
}

// Inside a pack: its title and "<" back to the packs; on the pack list left by "<": ">" into
// that pack. Sounds, and packs chosen with the switch, show neither.
void TessunAudioProcessorEditor::showResultView (const ResultView& view)
{
    packsMode = view.packs;
    currentPackId = view.packId;
    currentPackTitle = view.packTitle;
    lastPackId = view.lastPackId;
    lastPackTitle = view.lastPackTitle;

    const auto insidePack = currentPackId != 0;
    const auto navigating = insidePack || (packsMode && lastPackId != 0);

    soundsButton.setToggleState (! packsMode && ! insidePack, juce::dontSendNotification);
    packsButton.setToggleState (packsMode || insidePack, juce::dontSendNotification);

    packTitleButton.setButtonText (currentPackTitle);
    packTitleButton.setVisible (insidePack);
    backToPacksButton.setVisible (navigating);
    backToPacksButton.setEnabled (insidePack);
    returnToPackButton.setVisible (navigating);
    returnToPackButton.setEnabled (! insidePack);

    resized();
}

void TessunAudioProcessorEditor::setResultKind (bool packs)
{
    ResultView view;
    view.packs = packs;
    showResultView (view);
    beginSearch (1);
}

void TessunAudioProcessorEditor::openPack (const Sound& pack)
{
    enterPack (pack.packId, pack.title);
}

void TessunAudioProcessorEditor::enterPack (juce::int64 packId, juce::String title)
{
    ResultView view;
    view.packId = packId;
    view.packTitle = std::move (title);
    showResultView (view);
    beginSearch (1);
}

void TessunAudioProcessorEditor::backToPackResults()
{
    if (currentPackId == 0)
        return;

    ResultView view;
    view.packs = true;
    view.lastPackId = currentPackId;
    view.lastPackTitle = currentPackTitle;
    showResultView (view);
    beginSearch (1);
}

void TessunAudioProcessorEditor::returnToLastPack()
{
    if (lastPackId != 0)
        enterPack (lastPackId, lastPackTitle);
}

} // namespace talvoren

// Auditioning: a row's preview is fetched and prepared on a job of its own, at the tempo and
// pitch of the click, handed to the processor on the message thread and then started, paused and
// sought there. Only the latest request ever reaches the processor: every job compares the
// preview request counter. The job then prepares the next two rows the same way, into a small
// cache, so that a click or an arrow key on one of them starts at once; a row whose preview is
// longer than a normal one is left for its own click.

#include "TessunAudioProcessorEditor.h"

#include "catalogue/MediaCache.h"
#include "jobs/BackgroundJob.h"
#include "ui/widgets/ResultRow.h"

namespace talvoren
{
/** What a preview job copies when it starts; the reply holds the weak reference to the window. */
struct TessunAudioProcessorEditor::PreviewRequest
{
    juce::int64 id = 0;
    std::shared_ptr<std::atomic<juce::int64>> counter;
    std::shared_ptr<PreparedPreviewCache> cache;
    juce::int64 cacheGeneration = 0;
    PreviewKey preview;
    bool alreadyPrepared = false;   // taken from the cache: only the next rows are left to do
    double startFraction = 0.0;
    std::vector<PreviewKey> nextRows;

    bool isCurrent() const { return counter->load() == id; }
};

namespace
{
struct FetchedPreview
{
    juce::int64 requestId = 0;
    double startFraction = 0.0;
    TessunAudioProcessor::PreparedPreview prepared;
};
} // namespace

void TessunAudioProcessorEditor::togglePreview (ResultRow* row, double startFraction)
{
    if (row == nullptr)
        return;

    if (row == playingRow)
    {
        // The start fraction does not apply to the row that is already loaded.
        if (processor.isPreviewPlaying() || processor.isWaitingForStart())
            processor.pausePreview();
        else
            processor.startPreview();

        row->setPreviewState (processor.isPreviewPlaying(), processor.getPreviewProgress());
        return;
    }

    if (row->sound.previewUrl.toString (false).isEmpty())
    {
        showStatus ("No audio preview is available for this sound.");
        return;
    }

    if (playingRow != nullptr)
        playingRow->setPreviewState (false, 0.0);

    processor.clearPreview();
    playingRow = row;
    row->setPreviewState (false, 0.0);

    const auto syncBpm = processor.isTempoSyncOn() ? processor.hostBpm.load() : 0.0;
    const int semitones = processor.requestedPitch.load();
    const auto keyOf = [syncBpm, semitones] (const Sound& sound)
    {
        return PreviewKey { sound.previewUrl, sound.bpm, sound.isLoop, ! sound.isLoop && ! sound.isPack, syncBpm, semitones };
    };

    PreviewRequest request;
    request.id = previewRequestCounter->fetch_add (1) + 1;
    request.counter = previewRequestCounter;
    request.cache = preparedPreviews;
    request.cacheGeneration = preparedPreviews->generation();
    request.preview = keyOf (row->sound);
    request.startFraction = startFraction;

    const auto position = std::find_if (resultRows.begin(), resultRows.end(), [row] (const auto& r) { return r.get() == row; });

    for (auto next = position == resultRows.end() ? position : position + 1;
         next != resultRows.end() && request.nextRows.size() < 2; ++next)
        request.nextRows.push_back (keyOf ((*next)->sound));

    // A row prepared ahead starts now; its job only prepares the rows after it.
    if (auto prepared = preparedPreviews->take (request.preview); prepared.source != nullptr)
    {
        request.alreadyPrepared = true;
        startFetchedPreview (request.id, startFraction, std::move (prepared));
    }

    runBackgroundJob (*this, [request] (const JobReply<TessunAudioProcessorEditor>& reply)
    {
        fetchPreviewJob (request, reply);
    });
}

void TessunAudioProcessorEditor::fetchPreviewJob (const PreviewRequest& request,
                                                  const JobReply<TessunAudioProcessorEditor>& reply)
{
    const auto isCancelled = [&request] { return ! request.isCurrent(); };

    const auto prepare = [&] (const PreviewKey& key, double maxSeconds) -> TessunAudioProcessor::PreparedPreview
    {
        const auto data = fetchAudio (key.url, isCancelled);

        if (data == nullptr || ! request.isCurrent())
            return {};

        return TessunAudioProcessor::preparePreview (*data, key.bpm, key.isLoop, key.isOneShot,
                                                     key.syncBpm, key.semitones, isCancelled, maxSeconds);
    };

    if (! request.alreadyPrepared)
    {
        FetchedPreview fetched { request.id, request.startFraction,
                                 prepare (request.preview, TessunAudioProcessor::anyLength) };

        if (! request.isCurrent())
            return;

        reply.post (std::move (fetched), [] (TessunAudioProcessorEditor& editor, FetchedPreview result)
        {
            editor.startFetchedPreview (result.requestId, result.startFraction, std::move (result.prepared));
        });
    }

    // The next rows come after the clicked one, and a newer click gives them up at once; their
    // files also warm the process-wide cache. A long preview is told by its header, before it
    // is decoded.
    for (const auto& next : request.nextRows)
    {
        if (! request.isCurrent())
            break;

        if (! request.cache->contains (next))
            request.cache->store (next, prepare (next, PreparedPreviewCache::longestPreparedAheadSeconds),
                                  request.cacheGeneration);
    }
}

void TessunAudioProcessorEditor::startFetchedPreview (juce::int64 requestId, double startFraction,
                                                      TessunAudioProcessor::PreparedPreview prepared)
{
    if (previewRequestCounter->load() != requestId)
        return;

    if (processor.setPreview (std::move (prepared)))
    {
        processor.seekPreview (startFraction);

        // A preview that arrives while the window is hidden waits, paused, for the user.
        if (showingWatcher.isShown())
            processor.startPreview();

        if (playingRow != nullptr)
            playingRow->setPreviewState (processor.isPreviewPlaying() || processor.isWaitingForStart(), startFraction);

        return;
    }

    if (playingRow != nullptr)
        playingRow->setPreviewState (false, 0.0);

    showStatus ("That audio preview could not be loaded.");
}

void TessunAudioProcessorEditor::seekInRow (ResultRow* row, double fraction)
{
    if (row != playingRow)
    {
        togglePreview (row, fraction);
        return;
    }

    processor.seekPreview (fraction);

    if (! processor.isPreviewPlaying())
        processor.startPreview();

    row->setPreviewState (true, fraction);
}

void TessunAudioProcessorEditor::selectAdjacentRow (ResultRow* row, int delta)
{
    const auto position = std::find_if (resultRows.begin(), resultRows.end(), [row] (const auto& r) { return r.get() == row; });

    if (position == resultRows.end())
        return;

    const auto targetIndex = (std::ptrdiff_t) (position - resultRows.begin()) + delta;

    if (targetIndex < 0 || targetIndex >= (std::ptrdiff_t) resultRows.size())
        return;

    auto* target = resultRows[(size_t) targetIndex].get();

    // Keyboard mode lasts until the mouse moves inside the list (the timer watches it).
    keyboardSelecting = true;
    keyboardSelectMousePosition = juce::Desktop::getMousePosition();

    for (auto& each : resultRows)
    {
        each->keyboardMode = true;
        each->keyboardSelected = each.get() == target;
        each->repaint();
    }

    togglePreview (target, 0.0);
    target->grabKeyboardFocus();
    scrollRowIntoView (*target);
}

void TessunAudioProcessorEditor::scrollRowIntoView (const ResultRow& row)
{
    const auto view = resultsViewport.getViewArea();
    const auto bounds = row.getBounds();

    if (bounds.getY() < view.getY())
        resultsViewport.setViewPosition (view.getX(), bounds.getY());
    else if (bounds.getBottom() > view.getBottom())
        resultsViewport.setViewPosition (view.getX(), bounds.getBottom() - view.getHeight());
}

void TessunAudioProcessorEditor::stopPlayingRow()
{
    previewRequestCounter->fetch_add (1);
    processor.stopPreview();

    if (playingRow != nullptr)
        playingRow->setPreviewState (false, 0.0);

    playingRow = nullptr;
}

void TessunAudioProcessorEditor::tempoSyncClicked()
{
    // Stretches the loop to the host tempo, or returns it to its own.
    processor.setTempoSync (tempoSyncButton.getToggleState());
    preparedPreviews->clear();   // prepared for the other setting
    processor.renderPreview (processor.hostBpm.load());
}

void TessunAudioProcessorEditor::repeatModeChanged()
{
    const auto id = repeatModeBox.getSelectedId();
    processor.setRepeatMode (id >= 2 ? id - 1 : 0);
}

void TessunAudioProcessorEditor::volumeChanged()
{
    const auto value = volumeSlider.getValue();
    processor.setPreviewGain ((float) value);
    volumeSlider.setTooltip ("Preview volume: " + juce::String (juce::roundToInt (value * 100.0)) + "%");
}

} // namespace talvoren

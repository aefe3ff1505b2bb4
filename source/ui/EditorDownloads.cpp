// Buying and saving: one download or pack quote at a time, its progress painted over the status
// line, the pack purchase dialog, and the rows' download states afterwards.

#include "TessunAudioProcessorEditor.h"

#include "catalogue/DownloadsFolder.h"
#include "jobs/BackgroundJob.h"
#include "ui/widgets/PackConfirmation.h"
#include "ui/widgets/ResultRow.h"

namespace talvoren
{
// Visits every result row showing this item; a sample and a pack may share an id, so the pack flag
// is matched as well, and an item with no row visits nothing.
template <typename Visit>
void TessunAudioProcessorEditor::forEachRowOf (juce::int64 itemId, bool pack, Visit&& visit)
{
    for (auto& row : resultRows)
        if (row->sound.isPack == pack && row->sound.id == itemId)
            visit (*row);
}

// Packs go to the confirmation dialog first. A sample goes through sign-in, then the saved-file
// check, and only then to a paid download.
void TessunAudioProcessorEditor::downloadSample (const Sound& sound)
{
    if (sound.isPack)
    {
        confirmPackDownload (sound);
        return;
    }

    if (! catalogueClient.isSignedIn())
    {
        showSignIn();
        return;
    }

    // A file already saved is shown, even while another download runs; no credits are spent.
    if (sound.owned)
    {
        // When no file is found there, an owned sample falls through to an ordinary download
        // below.
        const auto saved = findDownloadedSample (sound.id);

        if (isExistingNonFolder (saved))
        {
            showStatus ("Already on this computer - no credits spent. Revealing file in Finder.");
            saved.revealToUser();
            refreshAccount();
            return;
        }
    }

    // Only one download or pack quote runs at a time; a further click is ignored without a
    // message.
    if (downloadRunning)
        return;

    // startDownload must come first: it creates the progress counter that the job below captures,
    // so each job writes only into its own counter.
    startDownload (sound.id, false, sound.title);

    runBackgroundJob (*this,
                      [client = catalogueClient, sampleId = sound.id, progress = downloadProgress]
                      {
                          // The job only stores progress values. The counter is shared, so it
                          // stays valid after endDownload drops the window's reference.
                          return client.downloadSampleFile (sampleId, [progress] (double value) { progress->store (value); });
                      },
                      [generation = accountGeneration, sampleId = sound.id] (TessunAudioProcessorEditor& editor, DownloadResult result)
                      {
                          // The generation is taken at launch, so an answer that arrives after a
                          // sign-in or sign-out leaves the rows and status alone.
                          editor.finishSampleDownload (generation, sampleId, result);
                      });
}

void TessunAudioProcessorEditor::startDownload (juce::int64 itemId, bool pack, const juce::String& title)
{
    downloadRunning = true;
    // Starts at -1.0 until the first progress value arrives; a new counter for each download keeps
    // a late write from an earlier job out of it.
    downloadProgress = std::make_shared<std::atomic<double>> (-1.0);

    // The progress is painted where the status line was.
    statusLabel.setVisible (false);
    forEachRowOf (itemId, pack, [] (ResultRow& row) { row.setDownloading (true); });
    showStatus ("Downloading " + title + "...");
}

void TessunAudioProcessorEditor::endDownload()
{
    downloadRunning = false;
    downloadProgress = nullptr;
    statusLabel.setVisible (true);
    // Repaints so the painted progress gives way to the status line again.
    repaint();
}

void TessunAudioProcessorEditor::finishSampleDownload (juce::int64 generation, juce::int64 sampleId,
                                                       const DownloadResult& result)
{
    // Runs before the generation test, so even a stale answer frees the download slot and brings
    // back the status line.
    endDownload();

    if (generation != accountGeneration)
        return;

    forEachRowOf (sampleId, false, [] (ResultRow& row) { row.setDownloading (false); });
    showStatus (result.ok ? juce::String ("Downloaded. Drag the sample's download button into your DAW.") : result.error);
    refreshAccount();

    // Owned even when saving failed: the next click fetches the file again without charge.
    if (result.purchased)
        forEachRowOf (sampleId, false, [] (ResultRow& row)
        {
            row.sound.owned = true;
            row.updateDownloadState();
            row.repaint();
        });
}

void TessunAudioProcessorEditor::confirmPackDownload (const Sound& pack)
{
    if (! catalogueClient.isSignedIn())
    {
        showSignIn();
        return;
    }

    // A quote in flight counts as running: downloadRunning is set here and cleared when the quote
    // returns, so no sample download starts in between.
    if (downloadRunning || packConfirmation != nullptr)
        return;

    downloadRunning = true;

    runBackgroundJob (*this,
                      [client = catalogueClient, packId = pack.id]
                      {
                          // Quote and account come from one job, so the dialog compares the price
                          // with the credits fetched alongside it.
                          const auto quote = client.quotePack (packId);
                          return std::make_pair (quote, client.fetchAccount());
                      },
                      [generation = accountGeneration, pack] (TessunAudioProcessorEditor& editor, std::pair<PackQuote, AccountInfo> answer)
                      {
                          editor.showPackConfirmation (generation, pack, answer.first, answer.second);
                      });
}

void TessunAudioProcessorEditor::showPackConfirmation (juce::int64 generation, const Sound& pack,
                                                       const PackQuote& quote, const AccountInfo& account)
{
    // Cleared before any early return, as in endDownload, so a failed or stale quote never blocks
    // later downloads.
    downloadRunning = false;

    if (generation != accountGeneration)
        return;

    if (! quote.ok)
    {
        showStatus (quote.error);
        return;
    }

    if (! account.ok)
    {
        showStatus (isNoAnswerOrServerFailure (account.status) ? catalogueTexts::unableToConnect
                                                               : "Cannot check credits. Please try again.");
        return;
    }

    const auto price = quote.credits;
    // Example: a price of 30 with 25 credits gives true, and the dialog opens in its
    // short-of-credits form; 30 credits against 30 is enough.
    const auto notEnoughCredits = account.credits < price;

    // Capturing this is allowed because openPackDialog only calls onChoice while the window still
    // exists.
    openPackDialog (notEnoughCredits, [this, generation, pack, price, notEnoughCredits] (bool confirmed)
    {
        closePackConfirmation (generation, pack, price, notEnoughCredits, confirmed);
    });
}

void TessunAudioProcessorEditor::openPackDialog (bool notEnoughCredits, std::function<void (bool)> onChoice)
{
    // The choice comes back as a message, so the dialog is never deleted inside its own click,
    // and reaches the window only while it still exists.
    auto deferredChoice = [safeThis = juce::Component::SafePointer<TessunAudioProcessorEditor> (this),
                           onChoice = std::move (onChoice)] (bool confirmed)
    {
        juce::MessageManager::callAsync ([safeThis, onChoice, confirmed]
        {
            if (safeThis != nullptr)
                onChoice (confirmed);
        });
    };

    packConfirmation = std::make_unique<PackConfirmation> (lookAndFeel, std::move (deferredChoice), notEnoughCredits);
    addAndMakeVisible (*packConfirmation);
    packConfirmation->setBounds (getLocalBounds());
    packConfirmation->toFront (true);
    packConfirmation->grabKeyboardFocus();
}

void TessunAudioProcessorEditor::closePackConfirmation (juce::int64 generation, const Sound& pack, int credits,
                                                        bool notEnoughCredits, bool confirmed)
{
    // Deleting the dialog here is allowed because the choice arrives as a message, outside the
    // dialog's own click.
    packConfirmation = nullptr;

    // Cancelling, lacking credits or a changed account only closes the dialog.
    if (confirmed && ! notEnoughCredits && generation == accountGeneration)
        downloadPack (pack, credits);
}

void TessunAudioProcessorEditor::downloadPack (const Sound& pack, int creditCost)
{
    // Checked again, since another download may have started while the dialog was open.
    if (downloadRunning)
        return;

    startDownload (pack.id, true, pack.title);

    runBackgroundJob (*this,
                      [client = catalogueClient, packId = pack.id, creditCost, progress = downloadProgress]
                      {
                          return client.downloadPackArchive (packId, creditCost, [progress] (double value) { progress->store (value); });
                      },
                      [generation = accountGeneration, packId = pack.id] (TessunAudioProcessorEditor& editor, DownloadResult result)
                      {
                          editor.finishPackDownload (generation, packId, result);
                      });
}

void TessunAudioProcessorEditor::finishPackDownload (juce::int64 generation, juce::int64 packId, const DownloadResult& result)
{
    endDownload();

    if (generation != accountGeneration)
        return;

    forEachRowOf (packId, true, [&result] (ResultRow& row)
    {
        row.setDownloading (false);

        if (result.purchased)
        {
            row.sound.owned = true;
            // A bought pack counts all of its samples as owned.
            row.sound.ownedSampleCount = row.sound.sampleCount;
            row.updateDownloadState();
            row.repaint();
        }
    });

    showStatus (result.ok ? juce::String ("Pack saved to Downloads/Talvoren Sounds.") : result.error);

    // Status 402 reopens the dialog in its short-of-credits form; any choice in it only closes it.
    if (result.status == 402)
        openPackDialog (true, [this] (bool) { packConfirmation = nullptr; });

    // Refreshed whatever the outcome, so the header shows the credits after any charge.
    refreshAccount();
}

} // namespace talvoren

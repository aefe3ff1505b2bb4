// Buying and saving: one download or pack quote at a time, its progress painted over the status
// line, the pack purchase dialog, and the rows' download states afterwards.

#include "TessunAudioProcessorEditor.h"

#include "catalogue/DownloadsFolder.h"
#include "ui/BackgroundJob.h"
#include "ui/widgets/PackConfirmation.h"
#include "ui/widgets/ResultRow.h"

namespace talvoren
{
namespace
{
struct PackQuoteAnswer
{
    PackQuote quote;
    AccountInfo account;
};
} // namespace

template <typename Visit>
void TessunAudioProcessorEditor::forEachRowOf (juce::int64 itemId, bool pack, Visit&& visit)
{
    for (auto& row : resultRows)
        if (row->sound.isPack == pack && row->sound.id == itemId)
            visit (*row);
}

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
        const auto saved = findDownloadedSample (sound.id);

        if (isExistingNonFolder (saved))
        {
            showStatus ("Already on this computer - no credits spent. Revealing file in Finder.");
            saved.revealToUser();
            refreshAccount();
            return;
        }
    }

    if (downloadRunning)
        return;

    startDownload (sound.id, false, sound.title);

    runBackgroundJob (*this,
                      [client = catalogueClient, generation = accountGeneration, sampleId = sound.id, progress = downloadProgress]
                      {
                          const auto result = client.downloadSampleFile (sampleId, [progress] (double value) { progress->store (value); });
                          return std::make_tuple (generation, sampleId, result);
                      },
                      [] (TessunAudioProcessorEditor& editor, std::tuple<juce::int64, juce::int64, DownloadResult> answer)
                      {
                          editor.finishSampleDownload (std::get<0> (answer), std::get<1> (answer), std::get<2> (answer));
                      });
}

void TessunAudioProcessorEditor::startDownload (juce::int64 itemId, bool pack, const juce::String& title)
{
    downloadRunning = true;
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
    repaint();
}

void TessunAudioProcessorEditor::finishSampleDownload (juce::int64 generation, juce::int64 sampleId,
                                                       const DownloadResult& result)
{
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

    if (downloadRunning || packConfirmation != nullptr)
        return;

    downloadRunning = true;

    runBackgroundJob (*this,
                      [client = catalogueClient, generation = accountGeneration, pack]
                      {
                          PackQuoteAnswer answer;
                          answer.quote = client.quotePack (pack.id);
                          answer.account = client.fetchAccount();
                          return std::make_tuple (generation, pack, answer);
                      },
                      [] (TessunAudioProcessorEditor& editor, std::tuple<juce::int64, Sound, PackQuoteAnswer> answer)
                      {
                          const auto& [generation, sound, quoted] = answer;
                          editor.showPackConfirmation (generation, sound, quoted.quote, quoted.account);
                      });
}

void TessunAudioProcessorEditor::showPackConfirmation (juce::int64 generation, const Sound& pack,
                                                       const PackQuote& quote, const AccountInfo& account)
{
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
        showStatus (account.status <= 0 || account.status >= 500
                        ? "Unable to connect to Talvoren Sounds. Check your internet connection and try again."
                        : "Cannot check credits. Please try again.");
        return;
    }

    const auto price = quote.credits;
    const auto notEnoughCredits = account.credits < price;
    const juce::Component::SafePointer<TessunAudioProcessorEditor> safeThis (this);

    // The answer comes back as a message, so the dialog is never deleted inside its own click.
    openPackDialog (notEnoughCredits, [safeThis, generation, pack, price, notEnoughCredits] (bool confirmed)
    {
        juce::MessageManager::callAsync ([safeThis, generation, pack, price, notEnoughCredits, confirmed]
        {
            if (auto* editor = safeThis.getComponent())
                editor->closePackConfirmation (generation, pack, price, notEnoughCredits, confirmed);
        });
    });
}

void TessunAudioProcessorEditor::openPackDialog (bool notEnoughCredits, std::function<void (bool)> onChoice)
{
    packConfirmation = std::make_unique<PackConfirmation> (lookAndFeel, std::move (onChoice), notEnoughCredits);
    addAndMakeVisible (*packConfirmation);
    packConfirmation->setBounds (getLocalBounds());
    packConfirmation->toFront (true);
    packConfirmation->grabKeyboardFocus();
}

void TessunAudioProcessorEditor::closePackConfirmation (juce::int64 generation, const Sound& pack, int credits,
                                                        bool notEnoughCredits, bool confirmed)
{
    packConfirmation = nullptr;

    if (confirmed && ! notEnoughCredits && generation == accountGeneration)
        downloadPack (pack, credits);
}

void TessunAudioProcessorEditor::downloadPack (const Sound& pack, int creditCost)
{
    if (downloadRunning)
        return;

    startDownload (pack.id, true, pack.title);

    runBackgroundJob (*this,
                      [client = catalogueClient, generation = accountGeneration, packId = pack.id, creditCost, progress = downloadProgress]
                      {
                          const auto result = client.downloadPackArchive (packId, creditCost, [progress] (double value) { progress->store (value); });
                          return std::make_tuple (generation, packId, result);
                      },
                      [] (TessunAudioProcessorEditor& editor, std::tuple<juce::int64, juce::int64, DownloadResult> answer)
                      {
                          editor.finishPackDownload (std::get<0> (answer), std::get<1> (answer), std::get<2> (answer));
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
            row.sound.ownedSampleCount = row.sound.sampleCount;
            row.updateDownloadState();
            row.repaint();
        }
    });

    showStatus (result.ok ? juce::String ("Pack saved to Downloads/Talvoren Sounds.") : result.error);

    if (result.status == 402)
    {
        const juce::Component::SafePointer<TessunAudioProcessorEditor> safeThis (this);

        openPackDialog (true, [safeThis] (bool)
        {
            juce::MessageManager::callAsync ([safeThis]
            {
                if (auto* editor = safeThis.getComponent())
                    editor->packConfirmation = nullptr;
            });
        });
    }

    refreshAccount();
}

} // namespace talvoren

// The window's session follows what the user sees. Hosts build an editor just to learn that
// there is one, and hide a window while keeping its editor: so the stored token is read, and the
// account, activity, release, filter and search work begins, only when the editor is first shown;
// and a playing preview pauses whenever the editor stops being shown.

#include "TessunAudioProcessorEditor.h"

#include "catalogue/CredentialStore.h"
#include "catalogue/DownloadsFolder.h"
#include "catalogue/FileSaving.h"
#include "jobs/BackgroundJob.h"
#include "ui/StoredTokenCalls.h"
#include "ui/widgets/ResultRow.h"

namespace talvoren
{

void TessunAudioProcessorEditor::showingChanged (bool shown)
{
    if (! shown)
    {
        pausePreviewWhileHidden();
        return;
    }

    if (! windowSessionStarted)
        startWindowSession();
}

void TessunAudioProcessorEditor::startWindowSession()
{
    windowSessionStarted = true;

    // A host that ended mid-download left its temporary files behind.
    backgroundJobs::launch ([] { removeStalePartialFiles (downloadsFolder()); });

    // The secret store may wait for an unlock prompt: the read runs on a job, after any write or
    // delete that a window asked for earlier, and a sign-in or sign-out made meanwhile (a new
    // account generation) wins over what it finds.
    storedTokenCalls().add ([reply = JobReply<TessunAudioProcessorEditor> (*this), generation = accountGeneration]
    {
        reply.post (loadStoredToken(), [generation] (TessunAudioProcessorEditor& editor, juce::String token)
        {
            editor.finishOpening (generation, token);
        });
    });
}

void TessunAudioProcessorEditor::finishOpening (juce::int64 generation, const juce::String& storedToken)
{
    windowOpened = true;

    if (generation != accountGeneration)
    {
        // The user signed in or out first, which already asked for the account and the results.
        checkForUpdate();
        loadFilterOptions();
        return;
    }

    if (storedToken.isNotEmpty())
    {
        catalogueClient.setToken (storedToken);
        signInButton.setButtonText ("Sign Out");
    }

    // The jobs start in this order: account, activity report, release check, filters, search.
    refreshAccount();
    reportActivity ("open");
    checkForUpdate();
    loadFilterOptions();
    beginSearch (1);
}

void TessunAudioProcessorEditor::pausePreviewWhileHidden()
{
    if (! processor.isPreviewPlaying() && ! processor.isWaitingForStart())
        return;

    processor.pausePreview();

    if (playingRow != nullptr)
        playingRow->setPreviewState (false, processor.getPreviewProgress());
}

} // namespace talvoren

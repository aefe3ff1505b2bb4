// Memory held after one click on a page of long previews. Every row of the page is a one-shot
// whose preview is a small FLAC file from a loopback server; the click plays the first row and its
// job prepares the rows after it ahead, as the window does. Once that job has ended, reported:
//   playing_MiB    the audio the processor holds for the preview that plays (source and rendering)
//   prepared_MiB   the audio of the previews prepared ahead for the next rows
//   held_MiB       the two together
//   rss_growth_MiB the process's resident memory grown over the click
// Cases: 69 min 20 s of silence at 8 kHz mono (a 100 KB file, 127 MiB decoded, just under the
// decoded bound), and 2 min of silence at 44.1 kHz stereo (a 19 KB file, 40 MiB decoded), the
// longest previews that are prepared ahead. Goal: what is prepared ahead stays within
// PreparedPreviewCache::maxBytes (48 MiB), and a preview of an hour is decoded only when clicked.
// The figures are counts of bytes, the same in a Debug build.
//
// Run under a display (scripts/with-test-display.sh, or DISPLAY=:90).

#include <benchmark/benchmark.h>

#include "WindowBenchSupport.h"

#include "catalogue/DownloadsTestHome.h"
#include "catalogue/FixedAnswerServer.h"
#include "catalogue/MediaCacheDetail.h"
#include "catalogue/ServiceEndpoint.h"
#include "processor/support/AudioFixtures.h"
#include "processor/support/PreviewRenderAccess.h"
#include "support/LocalService.h"
#include "jobs/BackgroundJob.h"
#include "ui/EditorTestRig.h"

#include <set>

namespace talvoren
{
namespace
{
constexpr double mebibyte = 1024.0 * 1024.0;

/** The audio bytes of the clips, each clip counted once however often it is named. */
double mebibytesOf (const std::vector<std::shared_ptr<TessunAudioProcessor::PreviewClip>>& clips)
{
    std::set<const TessunAudioProcessor::PreviewClip*> seen;
    double bytes = 0.0;

    for (const auto& clip : clips)
        if (clip != nullptr && seen.insert (clip.get()).second)
            bytes += (double) clip->audio.getNumChannels() * (double) clip->audio.getNumSamples() * sizeof (float);

    return bytes / mebibyte;
}

void heldAfterOneClick (benchmark::State& state, int rate, int channels, double seconds)
{
    bench::initialiseGui();
    testsupport::ScopedTemporaryHome home;
    testsupport::LocalService service;

    juce::AudioBuffer<float> silence (channels, (int) (seconds * rate));
    silence.clear();
    juce::FlacAudioFormat flac;
    const auto file = fixtures::writeWith (flac, silence, rate);
    silence.setSize (0, 0);
    testsupport::FixedAnswerServer previews (200, file);

    if (! service.isRunning() || ! previews.isListening())
    {
        state.SkipWithError ("no local service or preview server");
        return;
    }

    media_cache_detail::clearCachesForTesting();
    useCatalogueServiceUrl (service.baseUrl());
    auto processor = std::make_unique<TessunAudioProcessor>();
    std::unique_ptr<TessunAudioProcessorEditor> editor (dynamic_cast<TessunAudioProcessorEditor*> (processor->createEditorIfNeeded()));
    bench::showAsAHostDoes (*editor);
    const auto settle = [] { bench::pumpUntil ([] { return backgroundJobs::runningCount().load() == 0; }, 600000); };
    EditorTestAccess access (*editor);

    // The window's own first page has come, so that it cannot replace the page below.
    bench::pumpUntil ([&] { return access.resultRows().size() == 40 && backgroundJobs::runningCount().load() == 0; }, 120000);

    std::vector<Sound> page;

    for (int i = 0; i < 8; ++i)
    {
        Sound sound;
        sound.id = 7000 + i;
        sound.title = "Long preview " + juce::String (i);
        sound.previewUrl = previews.url ("/preview-" + juce::String (i) + ".flac");
        page.push_back (sound);
    }

    double playing = 0.0, prepared = 0.0, growth = 0.0;

    for (auto _ : state)
    {
        access.setResults (page);
        access.preparedPreviews()->clear();
        media_cache_detail::clearCachesForTesting();
        const auto before = bench::residentMebibytes();

        auto& rows = access.resultRows();
        rows.front()->previewButton.triggerClick();
        if (! bench::pumpUntil ([&] { return processor->isPreviewPlaying(); }, 600000))
        {
            state.SkipWithError (("the preview never played: " + access.statusLabel().getText()).toRawUTF8());
            break;
        }

        settle();

        using Render = PreviewRenderTestAccess;
        playing = mebibytesOf ({ Render::source (*processor), Render::playback (*processor) });

        // The cache holds the rows after the clicked one, under the keys the window gives them.
        const auto syncBpm = processor->isTempoSyncOn() ? processor->getHostTransport().bpm : 0.0;
        std::vector<std::shared_ptr<TessunAudioProcessor::PreviewClip>> ahead;

        for (size_t i = 1; i < rows.size(); ++i)
        {
            const auto& sound = rows[i]->sound;
            const auto found = access.preparedPreviews()->find ({ sound.previewUrl, sound.bpm, sound.isLoop,
                                                                  ! sound.isLoop && ! sound.isPack, syncBpm, 0 });
            ahead.push_back (found.source);
            ahead.push_back (found.playback);
        }

        prepared = mebibytesOf (ahead);
        growth = bench::residentMebibytes() - before;
    }

    state.counters["playing_MiB"] = playing;
    state.counters["prepared_MiB"] = prepared;
    state.counters["held_MiB"] = playing + prepared;
    state.counters["rss_growth_MiB"] = growth;
    state.counters["file_KiB"] = (double) file.getSize() / 1024.0;

    processor->editorBeingDeleted (editor.get());
    editor.reset();
    settle();
    processor.reset();
    useCatalogueServiceUrl ({});
    media_cache_detail::clearCachesForTesting();
}

void PreviewMemory_OneClick_Silence69Min8kHzMono (benchmark::State& state) { heldAfterOneClick (state, 8000, 1, 4160.0); }
void PreviewMemory_OneClick_Silence2Min44kHzStereo (benchmark::State& state) { heldAfterOneClick (state, 44100, 2, 120.0); }
} // namespace

BENCHMARK (PreviewMemory_OneClick_Silence69Min8kHzMono)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (PreviewMemory_OneClick_Silence2Min44kHzStereo)->Unit (benchmark::kMillisecond)->Iterations (1);

} // namespace talvoren

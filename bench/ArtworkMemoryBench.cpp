// Memory of a page of large covers: the window shows 40 rows whose artwork is a large JPEG from a
// loopback server, once with one 3000 x 3000 cover shared by every row and once with 40 distinct
// 4096 x 4096 covers. Reported: the growth of the process's resident memory while the rows show
// their artwork, what is left of it once the rows have gone, and the pixel bytes that the image
// cache holds. Goal: a page costs a few megabytes, not a gigabyte.
//
// Run under a display (scripts/with-test-display.sh, or DISPLAY=:90).

#include <benchmark/benchmark.h>

#include "WindowBenchSupport.h"

#include "catalogue/FixedAnswerServer.h"
#include "catalogue/MediaCacheDetail.h"
#include "catalogue/ServiceEndpoint.h"
#include "processor/TessunAudioProcessor.h"
#include "support/LocalService.h"
#include "jobs/BackgroundJob.h"
#include "ui/EditorTestRig.h"

namespace talvoren
{
namespace
{
double cachedImageMegabytes()
{
    double bytes = 0.0;

    for (const auto& key : media_cache_detail::cachedImageKeys())
    {
        const auto image = media_cache_detail::findImage (key);
        bytes += (double) image.getWidth() * (double) image.getHeight() * 4.0;
    }

    return bytes / (1024.0 * 1024.0);
}

juce::MemoryBlock coverJpeg (int side)
{
    juce::Image cover (juce::Image::RGB, side, side, false);
    juce::Graphics g (cover);
    g.setGradientFill (juce::ColourGradient (juce::Colours::darkorange, 0.0f, 0.0f,
                                             juce::Colours::darkblue, (float) side, (float) side, false));
    g.fillAll();

    juce::MemoryOutputStream out;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.8f);
    jpeg.writeImageToStream (cover, out);
    return out.getMemoryBlock();
}

void pageOfCovers (benchmark::State& state, int side, bool distinct)
{
    bench::initialiseGui();
    testsupport::ScopedTemporaryHome home;
    testsupport::LocalService service;
    testsupport::FixedAnswerServer covers (200, coverJpeg (side));

    if (! service.isRunning() || ! covers.isListening())
    {
        state.SkipWithError ("no local service or cover server");
        return;
    }

    media_cache_detail::clearCachesForTesting();
    useCatalogueServiceUrl (service.baseUrl());
    auto processor = std::make_unique<TessunAudioProcessor>();
    std::unique_ptr<TessunAudioProcessorEditor> editor (dynamic_cast<TessunAudioProcessorEditor*> (processor->createEditorIfNeeded()));
    bench::showAsAHostDoes (*editor);
    const auto settle = [] { bench::pumpUntil ([] { return backgroundJobs::runningCount().load() == 0; }, 120000); };
    settle();

    std::vector<Sound> page;

    for (int i = 0; i < 40; ++i)
    {
        Sound sound;
        sound.id = 5000 + i;
        sound.title = "Cover " + juce::String (i);
        sound.artworkUrl = covers.url ("/cover-" + juce::String (distinct ? i : 0) + ".jpg");
        page.push_back (sound);
    }

    EditorTestAccess access (*editor);
    double growth = 0.0, left = 0.0, cached = 0.0;

    for (auto _ : state)
    {
        const auto before = bench::residentMebibytes();
        access.setResults (page);
        settle();
        bench::pumpUntil ([] { return false; }, 200);  // the artwork reaches the rows
        growth = bench::residentMebibytes() - before;
        cached = cachedImageMegabytes();

        access.setResults ({});
        bench::pumpUntil ([] { return false; }, 200);
        left = bench::residentMebibytes() - before;
    }

    state.counters["rss_growth_MB"] = growth;
    state.counters["rss_left_after_rows_gone_MB"] = left;
    state.counters["cached_pixels_MB"] = cached;
    state.counters["cover_requests"] = covers.requests();

    processor->editorBeingDeleted (editor.get());
    editor.reset();
    settle();
    processor.reset();
    useCatalogueServiceUrl ({});
    media_cache_detail::clearCachesForTesting();
}

void ArtworkMemory_40RowsOneCover3000 (benchmark::State& state) { pageOfCovers (state, 3000, false); }
void ArtworkMemory_40DistinctCovers4096 (benchmark::State& state) { pageOfCovers (state, 4096, true); }
} // namespace

BENCHMARK (ArtworkMemory_40RowsOneCover3000)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (ArtworkMemory_40DistinctCovers4096)->Unit (benchmark::kMillisecond)->Iterations (1);

} // namespace talvoren

// Cost of a page turn in the window: setResults with the 40 sample rows of a page of the local
// catalogue, the rows built and laid out, then the window painted once as it appears, before any
// artwork has arrived. Goal: under 10 ms, so that a page turn never stutters. A second figure
// paints every one of the 40 rows, as scrolling through the whole page eventually does.
//
// Run under a display (scripts/with-test-display.sh, or DISPLAY=:90).

#include <benchmark/benchmark.h>

#include "WindowBenchSupport.h"

#include "catalogue/CatalogueClient.h"
#include "catalogue/ServiceEndpoint.h"
#include "processor/TessunAudioProcessor.h"
#include "support/LocalService.h"
#include "jobs/BackgroundJob.h"
#include "ui/EditorTestRig.h"

namespace talvoren
{
namespace
{
/** The local service, a processor and an open window that has shown its first page. */
struct OpenWindow
{
    OpenWindow()
    {
        bench::initialiseGui();
        home = std::make_unique<testsupport::ScopedTemporaryHome>();
        useCatalogueServiceUrl (service.baseUrl());
        processor = std::make_unique<TessunAudioProcessor>();
        editor.reset (dynamic_cast<TessunAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        bench::showAsAHostDoes (*editor);
        bench::pumpUntil ([this] { return ! EditorTestAccess (*editor).searchInFlight(); });
        settle();

        SearchRequest request;
        request.orderBy = "-purchases";
        page = CatalogueClient (service.baseUrl()).searchSamples ({}, request).sounds;
    }

    ~OpenWindow()
    {
        settle();

        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());

        editor.reset();
        settle();
        processor.reset();
        useCatalogueServiceUrl ({});
    }

    /** Lets every job end and its result arrive (the artwork of rows already gone is dropped). */
    static void settle()
    {
        bench::pumpUntil ([] { return backgroundJobs::runningCount().load() == 0; }, 30000);
        const auto until = juce::Time::getMillisecondCounterHiRes() + 20.0;
        bench::pumpUntil ([until] { return juce::Time::getMillisecondCounterHiRes() >= until; });
    }

    testsupport::LocalService service;
    std::unique_ptr<testsupport::ScopedTemporaryHome> home;
    std::unique_ptr<TessunAudioProcessor> processor;
    std::unique_ptr<TessunAudioProcessorEditor> editor;
    std::vector<Sound> page;
};

void pageTurn (benchmark::State& state, bool paintAllRows)
{
    OpenWindow open;

    if (! open.service.isRunning() || open.page.size() != 40)
    {
        state.SkipWithError ("the local service gave no page of 40 sounds");
        return;
    }

    EditorTestAccess access (*open.editor);
    auto& content = access.resultsContent();
    juce::Image picture (juce::Image::ARGB, open.editor->getWidth(), open.editor->getHeight(), true);
    juce::Image allRows;

    for (auto _ : state)
    {
        auto sounds = open.page;

        access.setResults (std::move (sounds));

        if (paintAllRows)
        {
            if (allRows.getWidth() != content.getWidth() || allRows.getHeight() != content.getHeight())
                allRows = juce::Image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);

            juce::Graphics g (allRows);
            content.paintEntireComponent (g, false);
        }
        else
        {
            juce::Graphics g (picture);
            open.editor->paintEntireComponent (g, false);
        }

        benchmark::DoNotOptimize (picture.getPixelAt (500, 400));

        state.PauseTiming();
        if (access.resultRows().size() != 40)
            state.SkipWithError ("setResults did not make 40 rows");
        // The row jobs end and their artwork is delivered to rows that are gone by then.
        OpenWindow::settle();
        state.ResumeTiming();
    }
}

void ResultList_SetResults40Rows_WindowPainted (benchmark::State& state) { pageTurn (state, false); }
void ResultList_SetResults40Rows_AllRowsPainted (benchmark::State& state) { pageTurn (state, true); }
} // namespace

BENCHMARK (ResultList_SetResults40Rows_WindowPainted)->Unit (benchmark::kMillisecond)->Iterations (60)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (ResultList_SetResults40Rows_AllRowsPainted)->Unit (benchmark::kMillisecond)->Iterations (60)->Repetitions (5)->ReportAggregatesOnly (true);

} // namespace talvoren

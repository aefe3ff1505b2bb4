// Opening the window and repainting it, without the network (the service address is a closed
// port, so every job fails at once): what a host waits for when it shows the plug-in.

#include <benchmark/benchmark.h>

#include "WindowBenchSupport.h"
#include "catalogue/ServiceEndpoint.h"
#include "processor/TessunAudioProcessor.h"
#include "jobs/BackgroundJob.h"
#include "ui/TessunAudioProcessorEditor.h"

namespace
{
using talvoren::TessunAudioProcessor;
using talvoren::TessunAudioProcessorEditor;

std::unique_ptr<TessunAudioProcessorEditor> openWindow (TessunAudioProcessor& processor)
{
    std::unique_ptr<TessunAudioProcessorEditor> window (dynamic_cast<TessunAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    talvoren::bench::showAsAHostDoes (*window);
    return window;
}

void closeWindow (TessunAudioProcessor& processor, std::unique_ptr<TessunAudioProcessorEditor>& window)
{
    processor.editorBeingDeleted (window.get());
    window.reset();
    talvoren::bench::pumpUntil ([] { return talvoren::backgroundJobs::runningCount().load() == 0; });
}

void paintWhole (juce::Component& window, juce::Image& canvas)
{
    juce::Graphics g (canvas);
    window.paintEntireComponent (g, true);
}

// Construction with its first layout, then the first full paint.
void BM_OpenWindow (benchmark::State& state)
{
    talvoren::bench::initialiseGui();
    talvoren::useCatalogueServiceUrl (juce::URL ("http://127.0.0.1:9"));
    TessunAudioProcessor processor;
    juce::Image canvas (juce::Image::ARGB, 980, 720, true);

    for (auto _ : state)
    {
        auto window = openWindow (processor);
        paintWhole (*window, canvas);
        benchmark::DoNotOptimize (canvas.getPixelAt (10, 10));

        state.PauseTiming();
        closeWindow (processor, window);
        state.ResumeTiming();
    }
}
BENCHMARK (BM_OpenWindow)->Unit (benchmark::kMillisecond)->MinTime (2.0);

// A full repaint with the eight placeholder rows, at the opening and the largest size.
void BM_RepaintWindow (benchmark::State& state)
{
    talvoren::bench::initialiseGui();
    talvoren::useCatalogueServiceUrl (juce::URL ("http://127.0.0.1:9"));
    TessunAudioProcessor processor;
    auto window = openWindow (processor);
    const auto width = (int) state.range (0), height = (int) state.range (1);
    window->setSize (width, height);
    juce::Image canvas (juce::Image::ARGB, width, height, true);

    for (auto _ : state)
    {
        paintWhole (*window, canvas);
        benchmark::DoNotOptimize (canvas.getPixelAt (10, 10));
    }

    closeWindow (processor, window);
}
BENCHMARK (BM_RepaintWindow)->Args ({ 980, 720 })->Args ({ 1400, 1000 })->Unit (benchmark::kMillisecond);
} // namespace

// Click to sound: from a click on a row's play button to the first output sample that carries
// the preview, as a user hears it. A real window talks to the local catalogue service on the
// loopback; a host's audio callback runs on a thread of its own, one 512-sample block every
// 11.6 ms of real time, and the moment of sound is the start of the first block with sound plus
// the place of that sample in it. The message loop is pumped on the benchmark thread.
//
// Cases: a cached one-shot with the host stopped and with it playing (then the one-shot waits for
// the next beat of the grid), a cached loop of about 10 s stretched to the host's tempo, and the
// same two uncached; and the down arrow from the row before such a loop, once the click on that
// row has had its time to prefetch the next rows. Each run reports where the time went:
//   click_ms    the click reaching the window (one message)
//   job_ms      the preview job, from the click to the clip started on the message thread: the
//               thread's start, fetch, decode, stretch and the completion message
//   fetch_ms, decode_ms, stretch_ms, install_ms   the steps of the job and the installation, timed
//               again on their own right after the run
//   to_sound_ms from the start to the first sample with sound: waiting for the next audio block,
//               for the beat when the host plays, and the clip's own lead-in
//   lead_in_ms  a one-shot's leading exact zeros, which it plays first
// Run under DISPLAY=:90 scripts/with-test-session.sh, Release build.

#include <benchmark/benchmark.h>

#include "WindowBenchSupport.h"

#include "catalogue/DownloadsTestHome.h"
#include "catalogue/MediaCache.h"
#include "catalogue/MediaCacheDetail.h"
#include "catalogue/ServiceEndpoint.h"
#include "processor/TessunAudioProcessor.h"
#include "processor/support/PlaybackRig.h"
#include "support/LocalService.h"
#include "jobs/BackgroundJob.h"
#include "ui/EditorTestRig.h"
#include "ui/TessunAudioProcessorEditor.h"
#include "ui/widgets/ResultRow.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace talvoren
{
namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr double hostTempo = 120.0;

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

/** A host's audio callback: a block every blockSize samples of real time, with a scripted
    transport that moves on while it plays. Records when the output first carries sound after
    listen(). */
class AudioCallbackThread
{
public:
    AudioCallbackThread (TessunAudioProcessor& p, const playback_test::HostState& hostState)
        : processor (p)
    {
        head.state = hostState;   // from here on only the audio thread touches it
        processor.setPlayHead (&head);
        thread = std::thread ([this] { run(); });
    }

    ~AudioCallbackThread()
    {
        running = false;
        thread.join();
        processor.setPlayHead (nullptr);
    }

    void listen()
    {
        soundAtMs = 0.0;
        listening = true;
    }

    double soundAt() const { return soundAtMs.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (blockSize / sampleRate));
        auto next = std::chrono::steady_clock::now();

        while (running.load())
        {
            std::this_thread::sleep_until (next);
            next += period;
            const auto started = nowMs();
            processor.processBlock (buffer, midi);

            if (head.state.playing)
                head.state.ppq += blockSize * head.state.bpm / (sampleRate * 60.0);

            if (listening.load())
            {
                const auto first = playback_test::firstSound (buffer);

                if (first >= 0)
                {
                    listening = false;
                    soundAtMs = started + 1000.0 * first / sampleRate;
                }
            }
        }
    }

    TessunAudioProcessor& processor;
    playback_test::ScriptedPlayHead head;
    std::atomic<bool> running { true }, listening { false };
    std::atomic<double> soundAtMs { 0.0 };
    std::thread thread;
};

/** The window on the first page of the local catalogue, opened once for the whole program. */
struct OpenWindow
{
    OpenWindow()
    {
        bench::initialiseGui();
        useCatalogueServiceUrl (service.baseUrl());
        processor.prepareToPlay (sampleRate, blockSize);
        editor.reset (processor.createEditorIfNeeded());
        bench::showAsAHostDoes (*editor);
        bench::pumpUntil ([this] { return rows().size() == 40 && backgroundJobs::runningCount().load() == 0; }, 30000);
    }

    ~OpenWindow()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        bench::pumpUntil ([] { return backgroundJobs::runningCount().load() == 0; }, 30000);
    }

    std::vector<ResultRow*> rows()
    {
        std::vector<ResultRow*> found;

        for (auto* child : editor->getChildren())
            if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
                if (auto* content = viewport->getViewedComponent())
                    for (auto* item : content->getChildren())
                        if (auto* row = dynamic_cast<ResultRow*> (item))
                            found.push_back (row);

        return found;
    }

    testsupport::LocalService service;
    testsupport::ScopedTemporaryHome home;
    TessunAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

OpenWindow& window()
{
    static OpenWindow open;
    return open;
}

/** Two rows of a kind, clicked in turn, so that every click is a new request. */
std::array<ResultRow*, 2> rowsOfKind (bool loop)
{
    std::vector<ResultRow*> matching;

    for (auto* row : window().rows())
        if (row->sound.isLoop == loop && ! row->sound.isPack && (! loop || row->sound.bpm > 0.0))
            matching.push_back (row);

    if (loop)
    {
        // The loops closest to 10 s whose tempo differs from the host's, so they are stretched.
        std::sort (matching.begin(), matching.end(), [] (auto* a, auto* b)
                   { return std::abs (a->sound.duration - 10.0) < std::abs (b->sound.duration - 10.0); });
        matching.erase (std::remove_if (matching.begin(), matching.end(),
                                        [] (auto* r) { return std::abs (r->sound.bpm - hostTempo) < 1.0; }),
                        matching.end());
    }

    if (matching.size() < 2)
        return { nullptr, nullptr };

    return { matching[0], matching[1] };
}

struct ClickWatch : private juce::Button::Listener
{
    explicit ClickWatch (juce::Button& b) : button (b) { button.addListener (this); }
    ~ClickWatch() override { button.removeListener (this); }
    void buttonClicked (juce::Button*) override { clickedAtMs = nowMs(); }

    juce::Button& button;
    double clickedAtMs = 0.0;
};

void clickToSound (benchmark::State& state, bool loop, bool cached, bool hostPlaying)
{
    auto& open = window();
    auto& processor = open.processor;
    const auto rows = rowsOfKind (loop);

    if (rows[0] == nullptr)
    {
        state.SkipWithError ("no rows of that kind on the first page");
        return;
    }

    // The service makes each preview on its first request; a catalogue serves files it already
    // has, so every preview is asked for once before timing.
    for (auto* row : rows)
        fetchAudio (row->sound.previewUrl, [] { return false; });

    // A playing host is somewhere in its bar when the user clicks: a new place for every run.
    static juce::Random places (7);
    const auto start = 4.0 * places.nextDouble();
    const auto host = hostPlaying ? playback_test::playingAt (start, hostTempo) : playback_test::stoppedAt (start, hostTempo);
    AudioCallbackThread audio (processor, host);
    bench::pumpUntil ([] { return false; }, 50);   // the transport is published

    double clickSum = 0, jobSum = 0, soundSum = 0, fetchSum = 0, decodeSum = 0, stretchSum = 0, installSum = 0, leadInSum = 0;
    int runs = 0;

    // Each click goes to the other row of the pair than the last one, over all runs, so that it
    // is a new request and never a pause or a resume.
    static int clicks = 0;

    for (auto _ : state)
    {
        auto* row = rows[(size_t) (clicks++ % 2)];

        // The last run's preview falls silent and its prefetch ends before this click.
        processor.stopPreview();
        bench::pumpUntil ([] { return backgroundJobs::runningCount().load() == 0; }, 30000);
        bench::pumpUntil ([] { return false; }, 30);

        // The clicked row is never one prepared ahead by the last click (the arrow key's case).
        EditorTestAccess (dynamic_cast<TessunAudioProcessorEditor&> (*open.editor)).preparedPreviews()->clear();

        // A user clicks at any moment of the audio block cycle.
        const auto phaseMs = places.nextDouble() * 1000.0 * blockSize / sampleRate;
        const auto clickAt = nowMs() + phaseMs;
        bench::pumpUntil ([clickAt] { return nowMs() >= clickAt; }, 1000);

        if (! cached)
            media_cache_detail::clearCachesForTesting();

        ClickWatch watch (row->previewButton);
        audio.listen();
        const auto clickMs = nowMs();
        row->previewButton.triggerClick();

        double startedMs = 0.0;
        const auto heard = bench::pumpUntil ([&]
        {
            if (startedMs == 0.0 && watch.clickedAtMs > 0.0 && (processor.isPreviewPlaying() || processor.isWaitingForStart()))
                startedMs = nowMs();

            return audio.soundAt() > 0.0;
        }, 20000);

        if (! heard || startedMs == 0.0)
        {
            state.SkipWithError ("the preview never sounded");
            return;
        }

        const auto soundMs = audio.soundAt();
        state.SetIterationTime ((soundMs - clickMs) / 1000.0);

        // The steps of the job, again on their own: the same calls with the same inputs, once
        // the job's work on the next rows has ended.
        bench::pumpUntil ([] { return backgroundJobs::runningCount().load() == 0; }, 30000);

        if (! cached)
            media_cache_detail::clearCachesForTesting();

        const auto& sound = row->sound;
        auto t0 = nowMs();
        const auto bytes = fetchAudio (sound.previewUrl, [] { return false; });
        auto t1 = nowMs();
        const auto prepared = TessunAudioProcessor::preparePreview (*bytes, sound.bpm, sound.isLoop,
                                                                    ! sound.isLoop && ! sound.isPack, 0.0);
        auto t2 = nowMs();
        const auto stretched = TessunAudioProcessor::renderClip (prepared.source, hostTempo, 0);
        auto t3 = nowMs();
        benchmark::DoNotOptimize (stretched);

        TessunAudioProcessor scratch;
        TessunAudioProcessor::PreparedPreview toInstall { prepared.source, stretched, sound.isLoop ? hostTempo : 0.0 };
        auto t4 = nowMs();
        scratch.setPreview (std::move (toInstall));
        scratch.seekPreview (0.0);
        scratch.startPreview();
        auto t5 = nowMs();

        // A one-shot starts at its first sample; exact zeros there are silence the user hears too.
        if (! sound.isLoop && prepared.source != nullptr)
        {
            int zeros = 0;
            const auto& audioData = prepared.source->audio;

            while (zeros < audioData.getNumSamples() && audioData.getSample (0, zeros) == 0.0f)
                ++zeros;

            leadInSum += 1000.0 * zeros / prepared.source->sampleRate;
        }

        clickSum += watch.clickedAtMs - clickMs;
        jobSum += startedMs - watch.clickedAtMs;
        soundSum += soundMs - startedMs;
        fetchSum += t1 - t0;
        decodeSum += t2 - t1;
        stretchSum += sound.isLoop ? t3 - t2 : 0.0;
        installSum += t5 - t4;
        ++runs;
    }

    const auto average = [runs] (double sum) { return benchmark::Counter (runs > 0 ? sum / runs : 0.0); };
    state.counters["click_ms"] = average (clickSum);
    state.counters["job_ms"] = average (jobSum);
    state.counters["fetch_ms"] = average (fetchSum);
    state.counters["decode_ms"] = average (decodeSum);
    state.counters["stretch_ms"] = average (stretchSum);
    state.counters["install_ms"] = average (installSum);
    state.counters["to_sound_ms"] = average (soundSum);
    state.counters["lead_in_ms"] = average (leadInSum);
}

/** The row just before the loop of about 10 s that is stretched to the host's tempo. */
ResultRow* rowBeforeTenSecondLoop()
{
    const auto rows = window().rows();
    ResultRow* best = nullptr;
    double bestDistance = 1.0e9;

    for (size_t i = 0; i + 1 < rows.size(); ++i)
    {
        const auto& next = rows[i + 1]->sound;

        if (next.isLoop && ! next.isPack && next.bpm > 0.0 && std::abs (next.bpm - hostTempo) >= 1.0
            && std::abs (next.duration - 10.0) < bestDistance)
        {
            bestDistance = std::abs (next.duration - 10.0);
            best = rows[i];
        }
    }

    return best;
}

void arrowKeyToSound (benchmark::State& state)
{
    auto& open = window();
    auto& processor = open.processor;
    auto* before = rowBeforeTenSecondLoop();

    if (before == nullptr)
    {
        state.SkipWithError ("no loop of about 10 s on the first page");
        return;
    }

    static juce::Random places (11);
    AudioCallbackThread audio (processor, playback_test::playingAt (4.0 * places.nextDouble(), hostTempo));
    bench::pumpUntil ([] { return false; }, 50);

    for (auto _ : state)
    {
        // A click on the row before, and the time its job takes to warm the next rows.
        processor.stopPreview();
        bench::pumpUntil ([] { return backgroundJobs::runningCount().load() == 0; }, 30000);
        before->previewButton.triggerClick();
        bench::pumpUntil ([&] { return processor.isPreviewPlaying(); }, 20000);
        bench::pumpUntil ([] { return backgroundJobs::runningCount().load() == 0; }, 30000);

        // Silent again before the key, so the first sound after it is the next row's.
        processor.stopPreview();
        bench::pumpUntil ([] { return false; }, 30);

        const auto phaseMs = places.nextDouble() * 1000.0 * blockSize / sampleRate;
        const auto keyAt = nowMs() + phaseMs;
        bench::pumpUntil ([keyAt] { return nowMs() >= keyAt; }, 1000);

        audio.listen();
        const auto keyMs = nowMs();
        before->keyPressed (juce::KeyPress (juce::KeyPress::downKey), &before->previewButton);

        if (! bench::pumpUntil ([&] { return audio.soundAt() > 0.0; }, 20000))
        {
            state.SkipWithError ("the next row never sounded");
            return;
        }

        state.SetIterationTime ((audio.soundAt() - keyMs) / 1000.0);
    }
}

void BM_ClickToSound_CachedOneShot_HostStopped (benchmark::State& s)   { clickToSound (s, false, true, false); }
void BM_ClickToSound_CachedOneShot_HostPlaying (benchmark::State& s)   { clickToSound (s, false, true, true); }
void BM_ClickToSound_CachedLoop10s_HostPlaying (benchmark::State& s)   { clickToSound (s, true, true, true); }
void BM_ClickToSound_UncachedOneShot_HostStopped (benchmark::State& s) { clickToSound (s, false, false, false); }
void BM_ClickToSound_UncachedLoop10s_HostPlaying (benchmark::State& s) { clickToSound (s, true, false, true); }
void BM_ArrowKeyToSound_NextRowLoop10s_HostPlaying (benchmark::State& s) { arrowKeyToSound (s); }

// Each run is one click; the median over the runs is the figure to read.
#define TESSUN_CLICK_BENCHMARK(name) \
    BENCHMARK (name)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (9)->ReportAggregatesOnly (true)

TESSUN_CLICK_BENCHMARK (BM_ClickToSound_CachedOneShot_HostStopped);
TESSUN_CLICK_BENCHMARK (BM_ClickToSound_CachedOneShot_HostPlaying);
TESSUN_CLICK_BENCHMARK (BM_ClickToSound_CachedLoop10s_HostPlaying);
TESSUN_CLICK_BENCHMARK (BM_ClickToSound_UncachedOneShot_HostStopped);
TESSUN_CLICK_BENCHMARK (BM_ClickToSound_UncachedLoop10s_HostPlaying);
TESSUN_CLICK_BENCHMARK (BM_ArrowKeyToSound_NextRowLoop10s_HostPlaying);

} // namespace
} // namespace talvoren

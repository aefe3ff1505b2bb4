// What host tempo changes cost the message thread while the benchmark loop (10 s of stereo at
// 120 BPM) plays: a host's audio callback runs on a thread of its own, one 512-sample block every
// 11.6 ms of real time at the host's tempo, and the benchmark thread stands in for the message
// thread, reporting tempo steps of 0.1 BPM as the window's timer does. Each run reports:
//   manual time  the longest the message thread was held by one call (the stall)
//   install_ms   from the (last) step to the rendering for it reaching its install
// Cases: one step; one step while a pitch render runs (asked for 20 ms before the step); a ramp
// of ten steps 33 ms apart (a timer tick each); the hand-over of a preview while a pitch of -5
// is set. Release build, pinned to one core (taskset -c N).

#include "BenchmarkLoop.h"

#include "processor/support/PreviewRenderAccess.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace talvoren::bench
{
namespace
{

using Processor = TessunAudioProcessor;
using Render = PreviewRenderTestAccess;
constexpr int blockSize = 512;

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

/** When the last finished rendering reached its install (the processor's hook just before it).
    The waiting thread reads it rather than its own clock, so it can poll rarely: on one core,
    a poll every millisecond took time from the render it measured. */
std::atomic<double> lastCommitMs { 0.0 };
void noteCommit() { lastCommitMs = nowMs(); }

/** A playing host whose tempo the benchmark sets; only the audio thread moves its position. */
struct RampingPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm.load());
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }

    std::atomic<double> bpm { 120.0 };
    double ppq = 0.0;
};

/** The loop playing on a processor, with the host's audio callback running. */
class PlayingLoop
{
public:
    PlayingLoop()
    {
        processor.prepareToPlay (loopSampleRate, blockSize);
        processor.setPlayHead (&head);
        Render::setRenderCommitHook (&noteCommit);
        processor.setPreview (Processor::preparePreview (loopMp3(), 120.0, true, false, 120.0));
        processor.startPreview();
        audio = std::thread ([this] { run(); });

        // Whatever the hand-over asked for (the host's tempo reaches the processor with the
        // first blocks) is done before anything is measured.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        while (! Render::isIdle (processor))
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    ~PlayingLoop()
    {
        running = false;
        audio.join();
        Render::setRenderCommitHook (nullptr);
        processor.setPlayHead (nullptr);
    }

    /** Waits (on this thread, which is not the one measured) until the rendering for this tempo
        and pitch plays; the milliseconds since `fromMs`, or -1 after a minute. */
    double waitUntilPlaying (double bpm, int pitch, double fromMs)
    {
        const auto giveUp = nowMs() + 60000.0;

        while (std::abs (Render::renderedBpm (processor) - bpm) > 1.0e-6 || Render::renderedPitch (processor) != pitch)
        {
            if (nowMs() > giveUp)
                return -1.0;

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        // A rendering installed without the hook (none has passed it since `fromMs`) is timed
        // by the poll.
        const auto committed = lastCommitMs.load();
        return (committed >= fromMs ? committed : nowMs()) - fromMs;
    }

    Processor processor;
    RampingPlayHead head;

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (blockSize / (double) loopSampleRate));
        auto next = std::chrono::steady_clock::now();

        while (running.load())
        {
            std::this_thread::sleep_until (next);
            next += period;
            processor.processBlock (buffer, midi);
            head.ppq += blockSize * head.bpm.load() / (loopSampleRate * 60.0);
        }
    }

    std::atomic<bool> running { true };
    std::thread audio;
};

/** One host tempo step as the window's timer reports it: the new tempo reaches the processor
    through the audio callback, then the timer asks for its rendering. The time of the call. */
double tempoStep (PlayingLoop& loop, double bpm)
{
    loop.head.bpm = bpm;
    const auto start = nowMs();
    loop.processor.renderPreview (bpm);
    return nowMs() - start;
}

void report (benchmark::State& state, double longestStallMs, double installSum, int runs)
{
    state.SetIterationTime (longestStallMs / 1000.0);
    state.counters["install_ms"] = benchmark::Counter (runs > 0 ? installSum / runs : 0.0);
}

void BM_TempoStep_Loop10s (benchmark::State& state)
{
    PlayingLoop loop;
    // Each run steps further from the loop's own 120 BPM, where a tenth of a BPM is more than
    // the 0.1 % that plays the source itself.
    static double bpm = 120.1;
    double installSum = 0.0;
    int runs = 0;

    for (auto _ : state)
    {
        bpm += 0.1;
        const auto start = nowMs();
        const auto stall = tempoStep (loop, bpm);
        installSum += loop.waitUntilPlaying (bpm, 0, start);
        report (state, stall, installSum, ++runs);
    }
}

void BM_TempoStepDuringPitchRender_Loop10s (benchmark::State& state)
{
    PlayingLoop loop;
    double bpm = 120.0, installSum = 0.0;
    int runs = 0, pitch = 0;

    for (auto _ : state)
    {
        bpm += 0.1;
        pitch = pitch == 5 ? -5 : 5;
        loop.processor.requestPreviewPitch (pitch);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));   // the pitch render is under way

        const auto start = nowMs();
        const auto stall = tempoStep (loop, bpm);
        installSum += loop.waitUntilPlaying (bpm, pitch, start);
        report (state, stall, installSum, ++runs);
    }
}

void BM_TempoRampOfTenSteps_Loop10s (benchmark::State& state)
{
    PlayingLoop loop;
    double bpm = 120.0, installSum = 0.0;
    int runs = 0;

    for (auto _ : state)
    {
        double longest = 0.0, lastStepMs = 0.0;
        auto tick = nowMs();

        for (int step = 0; step < 10; ++step)
        {
            // A timer tick every 33 ms, or at once when the last step held the thread longer.
            while (nowMs() < tick)
                std::this_thread::sleep_for (std::chrono::microseconds (200));

            tick += 33.0;
            bpm += 0.1;
            lastStepMs = nowMs();
            longest = std::max (longest, tempoStep (loop, bpm));
        }

        installSum += loop.waitUntilPlaying (bpm, 0, lastStepMs);
        report (state, longest, installSum, ++runs);
    }
}

void BM_HandOverAtPitchMinus5_Loop10s (benchmark::State& state)
{
    PlayingLoop loop;
    loop.processor.requestPreviewPitch (-5);
    loop.waitUntilPlaying (120.0, -5, nowMs());
    const auto prepared = Processor::preparePreview (loopMp3(), 120.0, true, false, 120.0);
    double installSum = 0.0;
    int runs = 0;

    for (auto _ : state)
    {
        // A preview prepared without the pitch, as it reaches setPreview from an older caller.
        auto copy = prepared;
        copy.source = std::make_shared<Processor::PreviewClip> (*prepared.source);
        copy.playback = copy.source;
        const auto start = nowMs();
        loop.processor.setPreview (std::move (copy));
        const auto stall = nowMs() - start;
        loop.processor.startPreview();
        installSum += loop.waitUntilPlaying (120.0, -5, start);
        report (state, stall, installSum, ++runs);
    }
}

#define TESSUN_STALL_BENCHMARK(name) \
    BENCHMARK (name)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (7)->ReportAggregatesOnly (true)

TESSUN_STALL_BENCHMARK (BM_TempoStep_Loop10s);
TESSUN_STALL_BENCHMARK (BM_TempoStepDuringPitchRender_Loop10s);
TESSUN_STALL_BENCHMARK (BM_TempoRampOfTenSteps_Loop10s);
TESSUN_STALL_BENCHMARK (BM_HandOverAtPitchMinus5_Loop10s);

} // namespace
} // namespace talvoren::bench

// The stretch engines compared on the same clips: speed on the benchmark loop (mono and stereo)
// for each rendering the previews need, then what each does to the sound (StretchQuality.h).
// After the benchmarks the program prints both as one table, with the median speed when the
// benchmarks are repeated (--benchmark_repetitions), for each engine and case that ran.

#include "BenchmarkLoop.h"
#include "SoundTouchClipStretcher.h"
#include "StretchQuality.h"

#include "processor/RubberBandClipStretcher.h"

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace talvoren::bench
{
namespace
{

struct Engine
{
    const char* name;
    std::unique_ptr<ClipStretcher> stretcher;
};

// SoundTouch's settings trade onset timing against smoothness; sweeping sequence (10-100 ms),
// seek window (2-20 ms) and overlap (1-16 ms) on these figures, 12/2/3 ms gave the best onset
// timing, and 75/12/8 ms the best that keeps the pad within 1 dB of its ideal rendering.
SoundTouchClipStretcher::Settings soundTouch (int sequenceMs, int seekWindowMs, int overlapMs)
{
    SoundTouchClipStretcher::Settings settings;
    settings.sequenceMs = sequenceMs;
    settings.seekWindowMs = seekWindowMs;
    settings.overlapMs = overlapMs;
    return settings;
}

const std::vector<Engine>& engines()
{
    static const auto list = []
    {
        std::vector<Engine> all;
        all.push_back ({ "Rubber Band R3 short", std::make_unique<RubberBandClipStretcher>() });
        all.push_back ({ "SoundTouch defaults", std::make_unique<SoundTouchClipStretcher>() });
        all.push_back ({ "SoundTouch 12/2/3 ms", std::make_unique<SoundTouchClipStretcher> (soundTouch (12, 2, 3)) });
        all.push_back ({ "SoundTouch 75/12/8 ms", std::make_unique<SoundTouchClipStretcher> (soundTouch (75, 12, 8)) });
        return all;
    }();
    return list;
}

juce::AudioBuffer<float> loopWithChannels (int channels)
{
    const auto loop = decodedLoop();
    juce::AudioBuffer<float> audio (channels, loop->audio.getNumSamples());

    for (int channel = 0; channel < channels; ++channel)
        audio.copyFrom (channel, 0, loop->audio, channel, 0, loop->audio.getNumSamples());

    return audio;
}

void BM_Stretch (benchmark::State& state)
{
    const auto& engine = engines()[(size_t) state.range (0)];
    const auto& stretchCase = stretchCases[state.range (1)];
    const auto channels = (int) state.range (2);
    const auto source = loopWithChannels (channels);
    juce::AudioBuffer<float> output (channels, (int) std::llround (source.getNumSamples() * stretchCase.timeRatio));

    for (auto _ : state)
        benchmark::DoNotOptimize (engine.stretcher->render (source, loopSampleRate, stretchCase.timeRatio,
                                                            stretchCase.pitchScale(), output));

    state.SetLabel (std::string (engine.name) + ", " + stretchCase.name + (channels == 1 ? ", mono" : ", stereo"));
    reportRealTime (state);
}
BENCHMARK (BM_Stretch)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1, 2, 3 }, { 1, 2 } })->Unit (benchmark::kMillisecond);

/** Passes everything on to the console and keeps each stretch run's speed: the median of the
    repetitions, or the single run. */
class SpeedCollector : public benchmark::ConsoleReporter
{
public:
    SpeedCollector() : ConsoleReporter (OO_Tabular) {}

    using Key = std::tuple<int, int, int>;   // engine, case, channels
    std::map<Key, double> speeds;

    void ReportRuns (const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns (reports);

        for (const auto& run : reports)
        {
            int engine = 0, stretchCase = 0, channels = 0;

            if (run.run_name.function_name != "BM_Stretch"
                || std::sscanf (run.run_name.args.c_str(), "%d/%d/%d", &engine, &stretchCase, &channels) != 3)
                continue;

            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";

            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1))
                speeds[{ engine, stretchCase, channels }] = run.counters.at ("x_realtime").value;
        }
    }
};

std::string figure (double value, const char* format)
{
    if (std::isnan (value))
        return "-";

    char text[32];
    std::snprintf (text, sizeof (text), format, value);
    return text;
}

void printComparison (const SpeedCollector& collector)
{
    std::printf ("\nStretch engines on the same clips\n"
                 "  mono, stereo  speed on the benchmark loop, x real time on one core\n"
                 "  ripple        steady 440 Hz tone: largest over smallest peak\n"
                 "  pitch         that tone's error in cents: overall / worst 100 ms\n"
                 "  onsets        15 clicks at 120 BPM over a chord: mean / worst distance from their place\n"
                 "                in ms; how many doubled or lost (highs 10 dB down), and the weakest in dB\n"
                 "  drums, pad    spectral difference in dB from the ideal rendering of a catalogue loop\n"
                 "                (- where none exists)\n"
                 "  SoundTouch a/b/c ms: sequence / seek window / overlap\n\n");
    std::printf ("%-22s %-13s %5s %6s %6s %12s %13s %7s %4s %5s %6s %5s\n", "engine", "case", "mono", "stereo",
                 "ripple", "pitch", "onsets", "doubled", "lost", "weak", "drums", "pad");

    for (size_t e = 0; e < engines().size(); ++e)
    {
        for (int c = 0; c < (int) std::size (stretchCases); ++c)
        {
            auto speed = [&] (int channels)
            {
                const auto found = collector.speeds.find ({ (int) e, c, channels });
                return found != collector.speeds.end() ? found->second : NAN;
            };

            // A filtered run shows only what it measured.
            if (std::isnan (speed (1)) && std::isnan (speed (2)))
                continue;

            const auto q = measureQuality (*engines()[e].stretcher, stretchCases[c]);
            std::printf ("%-22s %-13s %5s %6s %6s %12s %13s %7d %4d %5s %6s %5s\n", engines()[e].name,
                         stretchCases[c].name, figure (speed (1), "%.0f").c_str(), figure (speed (2), "%.0f").c_str(),
                         figure (q.rippleDb, "%.2f").c_str(),
                         (figure (q.pitchErrorCents, "%+.1f") + " / " + figure (q.pitchWobbleCents, "%.1f")).c_str(),
                         (figure (q.onsetMeanMs, "%.1f") + " / " + figure (q.onsetMaxMs, "%.1f")).c_str(),
                         q.doubledClicks, q.lostClicks, figure (q.weakestClickDb, "%.0f").c_str(),
                         figure (q.drumLoopDb, "%.2f").c_str(), figure (q.padDb, "%.2f").c_str());
        }
    }
}

} // namespace
} // namespace talvoren::bench

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    talvoren::bench::SpeedCollector collector;
    benchmark::RunSpecifiedBenchmarks (&collector);

    if (! collector.speeds.empty())
        talvoren::bench::printComparison (collector);

    benchmark::Shutdown();
    return 0;
}

// Speed of preview preparation and rendering, as a multiple of real time on one core: the
// benchmark loop prepared for a host at 128 BPM, and the same loop rendered at +3 semitones.
// The stretch engines alone are compared in StretchEngineBench.cpp.

#include "BenchmarkLoop.h"

namespace talvoren::bench
{
namespace
{

using Processor = TessunAudioProcessor;

void BM_PreparePreview (benchmark::State& state)
{
    const auto& mp3 = loopMp3();

    for (auto _ : state)
        benchmark::DoNotOptimize (Processor::preparePreview (mp3, 120.0, true, false, 128.0));

    reportRealTime (state);
}
BENCHMARK (BM_PreparePreview)->Unit (benchmark::kMillisecond);

void BM_RenderClipUpThreeSemitones (benchmark::State& state)
{
    const auto source = decodedLoop();

    for (auto _ : state)
        benchmark::DoNotOptimize (Processor::renderClip (source, 120.0, 3));

    reportRealTime (state);
}
BENCHMARK (BM_RenderClipUpThreeSemitones)->Unit (benchmark::kMillisecond);

void BM_DecodeMp3 (benchmark::State& state)
{
    const auto& mp3 = loopMp3();

    for (auto _ : state)
        benchmark::DoNotOptimize (decodeMp3 (mp3));

    reportRealTime (state);
}
BENCHMARK (BM_DecodeMp3)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace talvoren::bench

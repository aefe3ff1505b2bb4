// Speed of preview preparation and rendering, as a multiple of real time on one core: a 10 s
// stereo 44.1 kHz MP3 loop at 120 BPM prepared for a host at 128 BPM, and the same loop rendered
// at +3 semitones. The per-engine figures show what each stretch engine configuration costs.

#include <benchmark/benchmark.h>

#include "processor/ClipStretcher.h"
#include "processor/Mp3Decoding.h"
#include "processor/TessunAudioProcessor.h"
#include "processor/support/AudioFixtures.h"

#include <cmath>

namespace talvoren
{
namespace
{

using Processor = TessunAudioProcessor;

constexpr double loopSeconds = 10.0;
constexpr int sampleRate = 44100;

/** Two tones, a kick-like thump on every beat and a hat on every off-beat, at 120 BPM. */
juce::AudioBuffer<float> makeLoop()
{
    const int length = (int) (loopSeconds * sampleRate);
    juce::AudioBuffer<float> loop (2, length);
    juce::Random random (7);

    for (int i = 0; i < length; ++i)
    {
        const double t = (double) i / sampleRate;
        const double sinceBeat = std::fmod (t, 0.5);
        const double sinceOffBeat = std::fmod (t + 0.25, 0.5);
        const double kick = std::exp (-sinceBeat * 30.0) * std::sin (juce::MathConstants<double>::twoPi * 60.0 * sinceBeat);
        const double hat = std::exp (-sinceOffBeat * 80.0) * (random.nextDouble() * 2.0 - 1.0);
        const double pad = 0.2 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                         + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 330.0 * t);

        loop.setSample (0, i, (float) (0.5 * kick + 0.2 * hat + pad));
        loop.setSample (1, i, (float) (0.5 * kick + 0.15 * hat + 0.8 * pad));
    }

    return loop;
}

const juce::MemoryBlock& loopMp3()
{
    static const auto data = fixtures::encodeMp3 (makeLoop(), sampleRate, 192);
    return data;
}

std::shared_ptr<Processor::PreviewClip> decodedLoop()
{
    auto decoded = decodeMp3 (loopMp3());
    auto clip = std::make_shared<Processor::PreviewClip>();
    clip->audio = std::move (decoded->audio);
    clip->sampleRate = decoded->sampleRate;
    clip->bpm = 120.0;
    clip->isLoop = true;
    return clip;
}

void reportRealTime (benchmark::State& state)
{
    state.counters["x_realtime"] = benchmark::Counter (loopSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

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

// The engines compared: 0 the lighter one, 1 the finer one, 2 the finer one with its short window,
// 3 the lighter one with its short window.
StretchEngine engineOf (const benchmark::State& state)
{
    return static_cast<StretchEngine> (state.range (0));
}

void BM_StretchTo128Bpm (benchmark::State& state)
{
    const auto source = decodedLoop();
    const double ratio = 120.0 / 128.0;
    juce::AudioBuffer<float> output (2, (int) std::llround (source->audio.getNumSamples() * ratio));

    for (auto _ : state)
        benchmark::DoNotOptimize (stretchAudio (source->audio, source->sampleRate, ratio, 1.0, output, engineOf (state)));

    reportRealTime (state);
}
BENCHMARK (BM_StretchTo128Bpm)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);

void BM_PitchUpThreeSemitones (benchmark::State& state)
{
    const auto source = decodedLoop();
    juce::AudioBuffer<float> output (2, source->audio.getNumSamples());

    for (auto _ : state)
        benchmark::DoNotOptimize (stretchAudio (source->audio, source->sampleRate, 1.0, std::pow (2.0, 0.25),
                                                output, engineOf (state)));

    reportRealTime (state);
}
BENCHMARK (BM_PitchUpThreeSemitones)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace talvoren

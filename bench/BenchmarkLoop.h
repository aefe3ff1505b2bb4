#pragma once

// The benchmark loop: 10 s of stereo 44.1 kHz at 120 BPM, encoded as the service's previews are
// (MP3) and decoded again.

#include "processor/Mp3Decoding.h"
#include "processor/TessunAudioProcessor.h"
#include "processor/support/AudioFixtures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace talvoren::bench
{

constexpr double loopSeconds = 10.0;
constexpr int loopSampleRate = 44100;

/** Two tones, a kick-like thump on every beat and a hat on every off-beat, at 120 BPM. */
inline juce::AudioBuffer<float> makeLoop()
{
    const int length = (int) (loopSeconds * loopSampleRate);
    juce::AudioBuffer<float> loop (2, length);
    juce::Random random (7);

    for (int i = 0; i < length; ++i)
    {
        const double t = (double) i / loopSampleRate;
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

inline const juce::MemoryBlock& loopMp3()
{
    static const auto data = fixtures::encodeMp3 (makeLoop(), loopSampleRate, 192);
    return data;
}

inline std::shared_ptr<TessunAudioProcessor::PreviewClip> decodedLoop()
{
    auto decoded = decodeMp3 (loopMp3());
    auto clip = std::make_shared<TessunAudioProcessor::PreviewClip>();
    clip->audio = std::move (decoded->audio);
    clip->sampleRate = decoded->sampleRate;
    clip->bpm = 120.0;
    clip->isLoop = true;
    return clip;
}

/** Speed as a multiple of real time: seconds of the loop rendered per second of CPU. */
inline void reportRealTime (benchmark::State& state)
{
    state.counters["x_realtime"] = benchmark::Counter (loopSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace talvoren::bench

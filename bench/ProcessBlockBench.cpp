#include <benchmark/benchmark.h>

#include "processor/TessunAudioProcessor.h"

#include <cmath>

namespace talvoren
{
namespace
{

constexpr double hostRate = 48000.0;
constexpr double hostBpm = 120.0;

/** A host that plays on at a steady tempo, one block after the other. */
class SteadyPlayHead : public juce::AudioPlayHead
{
public:
    double ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (hostBpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }
};

/** Two beats of a stereo 120 BPM loop at 44.1 kHz: played at 48 kHz it is read at a
    fractional rate, so every output sample interpolates. */
std::shared_ptr<TessunAudioProcessor::PreviewClip> makeLoop()
{
    auto clip = std::make_shared<TessunAudioProcessor::PreviewClip>();
    const int length = 44100;
    clip->audio.setSize (2, length);
    clip->sampleRate = 44100.0;
    clip->bpm = hostBpm;
    clip->isLoop = true;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            clip->audio.setSample (ch, i, (float) std::sin (0.05 * i + ch));

    return clip;
}

void processBlockPhaseLockedLoop (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const double beatsPerBlock = blockSize * hostBpm / (hostRate * 60.0);

    SteadyPlayHead head;
    TessunAudioProcessor processor;
    processor.prepareToPlay (hostRate, blockSize);
    processor.setPlayHead (&head);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);   // publishes the host tempo the loop is prepared for

    TessunAudioProcessor::PreparedPreview prepared;
    prepared.source = makeLoop();
    prepared.playback = prepared.source;
    prepared.renderedBpm = hostBpm;
    processor.setPreview (std::move (prepared));
    processor.startPreview();

    for (auto _ : state)
    {
        head.ppq += beatsPerBlock;
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    if (! processor.isPreviewPlaying() || buffer.getMagnitude (0, blockSize) == 0.0f)
        state.SkipWithError ("the loop did not play");

    processor.setPlayHead (nullptr);

    const auto samples = (double) state.iterations() * blockSize;
    state.counters["per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed ((int64_t) samples);
}

BENCHMARK (processBlockPhaseLockedLoop)->Arg (64)->Arg (512);

} // namespace
} // namespace talvoren

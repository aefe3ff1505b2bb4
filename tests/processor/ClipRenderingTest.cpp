/*
 * Tests for how the processor turns a clip into what it plays: a loop with a tempo is stretched to
 * the host's tempo, and clips can be pitch-shifted by whole semitones. Each test builds a clip
 * from fixture audio with makeClip, or writes that audio to a WAV for preparePreview, and renders
 * it. It then checks pointer identity, sample and channel counts, click positions or measured
 * frequency. Returning the source pointer itself is how the render reports that nothing was done:
 * unchanged tempo and pitch, a clip that does not follow the host, a stretch too large, or a clip
 * too short for the engine.
 */
#include <gtest/gtest.h>

#include "processor/ClipStretcher.h"
#include "processor/TessunAudioProcessor.h"
#include "processor/support/AudioFixtures.h"
#include "processor/support/PreviewRenderAccess.h"

#include <cmath>

namespace talvoren
{
namespace
{

using Processor = TessunAudioProcessor;
using render_test::makeClip;
using render_test::measureFrequency;

// Every fixture is made at this rate except the 96 kHz case of the short-clip test.
constexpr double rate = 44100.0;

/** The index of the loudest sample within `radius` of `around`. */
int peakNear (const juce::AudioBuffer<float>& audio, double around, int radius)
{
    // The search window is clamped to the buffer and is half-open: around 26460 with radius 2000
    // scans [24460, 28460); on ties the earlier sample wins, since only a strictly louder one
    // replaces it.
    const int from = juce::jmax (0, (int) around - radius);
    const int to = juce::jmin (audio.getNumSamples(), (int) around + radius);
    int best = from;

    for (int i = from; i < to; ++i)
        if (std::abs (audio.getSample (0, i)) > std::abs (audio.getSample (0, best)))
            best = i;

    return best;
}

TEST (ClipRendering, LoopStretchedToASlowerTempoKeepsItsBeatsOnTheGrid)
{
    // Two bars of clicks on every beat at 120 BPM, rendered for 100 BPM: every beat moves from
    // 0.5 s apart to 0.6 s apart.
    const int beatSamples = 22050;
    std::vector<int> beats;

    for (int b = 0; b < 8; ++b)
        beats.push_back (b * beatSamples);

    const auto source = makeClip (fixtures::clicks (2, 8 * beatSamples + 1001, beats), rate, 120.0, true, false);
    // Host tempo 100 against the clip's 120 gives a stretch ratio of 1.2: 177401 source samples
    // become 212881 after rounding.
    const auto rendered = Processor::renderClip (source, 100.0, 0);

    ASSERT_NE (rendered, source);
    EXPECT_EQ (rendered->audio.getNumSamples(), std::llround ((8 * beatSamples + 1001) * 1.2));
    EXPECT_EQ (rendered->audio.getNumChannels(), 2);
    EXPECT_EQ (rendered->sampleRate, rate);
    // The rendered clip still records the source's tempo, not the host's.
    EXPECT_EQ (rendered->bpm, 120.0);
    EXPECT_TRUE (rendered->isLoop);

    // 0.003 * 44100 = 132.3, truncated to 132 samples.
    const int tolerance = (int) (0.003 * rate);   // 3 ms

    for (int b = 0; b < 8; ++b)
    {
        // For beat 3 the click moves from 66150 to 79380.
        const double expected = b * beatSamples * 1.2;
        const int peak = peakNear (rendered->audio, expected, 2000);
        EXPECT_NEAR (peak, expected, tolerance) << "beat " << b;
        // The level check makes sure the peak found is the click itself and not the quiet smear
        // around it.
        EXPECT_GT (std::abs (rendered->audio.getSample (0, peak)), 0.3f) << "beat " << b;
    }
}

TEST (ClipRendering, LoopIsStretchedOnlyWhenTheTempoDiffersByATenthOfAPercent)
{
    const auto wav = fixtures::writeWith (*std::make_unique<juce::WavAudioFormat>(),
                                          fixtures::sine (2, 44100, 440.0, rate), rate);
    const struct
    {
        double syncBpm;
        bool stretched;
        int length;
    } cases[] = {
        { 120.05, false, 44100 },
        { 119.9, false, 44100 },
        { 119.8, true, 44174 },     // 44100 * 120 / 119.8, rounded
        { 100.0, true, 52920 },
        { 240.0, true, 22050 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.syncBpm);
        const auto prepared = Processor::preparePreview (wav, 120.0, true, false, c.syncBpm);
        ASSERT_NE (prepared.source, nullptr);
        // A playback pointer different from the source means a rendered copy was made.
        EXPECT_EQ (prepared.playback != prepared.source, c.stretched);
        EXPECT_EQ (prepared.playback->audio.getNumSamples(), c.length);
        // renderedBpm records the sync tempo even when no stretch was needed.
        EXPECT_EQ (prepared.renderedBpm, c.syncBpm);
    }
}

TEST (ClipRendering, OnlyLoopsWithATempoFollowTheHost)
{
    const auto audio = fixtures::sine (1, 22050, 440.0, rate);
    const struct
    {
        const char* name;
        double bpm;
        bool isLoop;
        bool isOneShot;
        // One-shots and pack previews report 0 as their rendered tempo, while a loop without a
        // tempo reports the host's 100 even though nothing was stretched.
        double expectedRenderedBpm;
    } cases[] = {
        { "one-shot", 120.0, false, true, 0.0 },
        { "pack preview", 120.0, false, false, 0.0 },
        { "loop without a tempo", 0.0, true, false, 100.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto source = makeClip (audio, rate, c.bpm, c.isLoop, c.isOneShot);
        EXPECT_EQ (Processor::renderClip (source, 100.0, 0), source);

        const auto wav = fixtures::writeWith (*std::make_unique<juce::WavAudioFormat>(), audio, rate);
        const auto prepared = Processor::preparePreview (wav, c.bpm, c.isLoop, c.isOneShot, 100.0);
        EXPECT_EQ (prepared.playback, prepared.source);
        EXPECT_EQ (prepared.renderedBpm, c.expectedRenderedBpm);
    }
}

TEST (ClipRendering, PitchShiftMovesTheFrequencyAndKeepsTheLength)
{
    const struct
    {
        const char* name;
        bool isLoop;
        bool isOneShot;
        int semitones;
        double factor;
    } cases[] = {
        { "one-shot up an octave", false, true, 12, 2.0 },
        { "one-shot down an octave", false, true, -12, 0.5 },
        { "pack preview up an octave", false, false, 12, 2.0 },
        { "pack preview down an octave", false, false, -12, 0.5 },
        { "loop at its own tempo, up three", true, false, 3, std::pow (2.0, 0.25) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto source = makeClip (fixtures::sine (2, 44100, 440.0, rate), rate, 120.0, c.isLoop, c.isOneShot);
        const auto rendered = Processor::renderClip (source, 120.0, c.semitones);

        ASSERT_NE (rendered, source);
        // The host tempo equals the clip's 120, so only the pitch changes and the length stays at
        // one second.
        EXPECT_EQ (rendered->audio.getNumSamples(), 44100);
        EXPECT_EQ (rendered->audio.getNumChannels(), 2);
        // The tolerance is 1% of the target, for example 880 ± 8.8 Hz an octave up.
        EXPECT_NEAR (measureFrequency (rendered->audio, rate), 440.0 * c.factor, 4.4 * c.factor);
        EXPECT_EQ (rendered->isOneShot, c.isOneShot);
    }
}

TEST (ClipRendering, UnchangedTempoAndPitchGiveTheSourceItself)
{
    const auto source = makeClip (fixtures::sine (1, 4410, 440.0, rate), rate, 120.0, true, false);

    EXPECT_EQ (Processor::renderClip (source, 120.0, 0), source);
    // A host tempo of 0 counts as no tempo; a null clip gives null back.
    EXPECT_EQ (Processor::renderClip (source, 0.0, 0), source);
    EXPECT_EQ (Processor::renderClip (nullptr, 100.0, 5), nullptr);
}

TEST (ClipRendering, AStretchBeyondTheSampleLimitKeepsTheSource)
{
    // A host tempo near zero would stretch one second of stereo into 400 MB of samples.
    const auto source = makeClip (fixtures::sine (2, 44100, 440.0, rate), rate, 120.0, true, false);

    EXPECT_EQ (Processor::renderClip (source, 0.1, 0), source);
    // The fallback holds with a pitch shift added to the 1200-fold stretch.
    EXPECT_EQ (Processor::renderClip (source, 0.1, 3), source);
}

TEST (ClipRendering, ClipTooShortForTheEngineFallsBackToTheSource)
{
    // The engine needs one analysis window of input; the preview engine's is 2,560 frames at
    // 44.1 kHz and grows with the sample rate.
    const struct
    {
        double sampleRate;
        double targetBpm;
        int semitones;
    } cases[] = { { 44100.0, 100.0, 0 }, { 44100.0, 120.0, 7 }, { 96000.0, 100.0, -5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        const double ratio = 120.0 / c.targetBpm;
        // The arguments are channels, sample rate, stretch ratio and pitch factor; the bounds
        // below keep the minimum between 1024 frames and 120 ms of audio, which is 5292 frames at
        // 44.1 kHz.
        const int minimum = minimumStretchLength (1, c.sampleRate, ratio, std::pow (2.0, c.semitones / 12.0));
        ASSERT_GE (minimum, 1024);
        ASSERT_LE (minimum, (int) (0.12 * c.sampleRate));

        const auto tooShort = makeClip (fixtures::sine (1, minimum - 1, 440.0, c.sampleRate), c.sampleRate, 120.0, true, false);
        // One frame short of the minimum gives the source back, while exactly the minimum is
        // rendered.
        EXPECT_EQ (Processor::renderClip (tooShort, c.targetBpm, c.semitones), tooShort);

        const auto longEnough = makeClip (fixtures::sine (1, minimum, 440.0, c.sampleRate), c.sampleRate, 120.0, true, false);
        const auto rendered = Processor::renderClip (longEnough, c.targetBpm, c.semitones);
        ASSERT_NE (rendered, longEnough);
        EXPECT_EQ (rendered->audio.getNumSamples(), std::llround (minimum * ratio));
        // The magnitude check shows the engine produced sound, not a buffer of silence of the
        // right length.
        EXPECT_GT (rendered->audio.getMagnitude (0, 0, rendered->audio.getNumSamples()), 0.1f);
    }

    // With no stretch and no pitch shift at 44.1 kHz, the minimum is one analysis window of 2560
    // frames.
    EXPECT_EQ (minimumStretchLength (1, 44100.0, 1.0, 1.0), 2560);
}

} // namespace
} // namespace talvoren

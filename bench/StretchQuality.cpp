/*
 * Measures what a stretch engine does to the sound by rendering test clips through a ClipStretcher
 * and filling one QualityFigures. measureQuality runs the steady-tone test, then the click test,
 * then compares the two catalogue loops with their synthesised ideal renderings; each step writes
 * its own fields. The drum loop is compared only when the case has no pitch change. A refused
 * render throws instead of yielding figures from an empty buffer.
 */
#include "StretchQuality.h"

#include "processor/support/AudioFixtures.h"

#include <audio_render.h>
#include <catalogue.h>

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace talvoren::bench
{
namespace
{

constexpr double rate = 44100.0;

// The output length is the source length times the ratio, rounded: 4 s at 44.1 kHz is 176400
// frames, so a ratio of 1.25 gives 220500.
juce::AudioBuffer<float> render (const ClipStretcher& engine, const juce::AudioBuffer<float>& source,
                                 double timeRatio, double pitchScale)
{
    juce::AudioBuffer<float> output (source.getNumChannels(),
                                     (int) std::llround (source.getNumSamples() * timeRatio));

    if (! engine.render (source, rate, timeRatio, pitchScale, output))
        throw std::runtime_error ("the engine refused a benchmark clip");

    return output;
}

double cents (double frequency, double expected)
{
    // For example, 445 Hz against an expected 440 Hz is about +19.6 cents; a flat result is
    // negative.
    return 1200.0 * std::log2 (frequency / expected);
}

// A steady tone, looked at over the middle half of the rendering, away from the engine's edges.
void measureTone (const ClipStretcher& engine, const StretchCase& c, QualityFigures& figures)
{
    const auto source = fixtures::sine (2, (int) (4 * rate), 440.0, rate);
    const auto output = render (engine, source, c.timeRatio, c.pitchScale());
    const double expected = 440.0 * c.pitchScale();
    const auto* x = output.getReadPointer (0);
    const int from = output.getNumSamples() / 4;
    const int to = output.getNumSamples() * 3 / 4;

    // The peak of every two cycles.
    const int span = (int) std::lround (2.0 * rate / expected);
    // lowest starts far above any sample, so the first window sets it.
    float lowest = 1.0e9f, highest = 0.0f;

    // At an expected 440 Hz the window is round(88200 / 440) = 200 frames; windows do not overlap,
    // and a partial window at the end of the middle half is skipped.
    for (int start = from; start + span <= to; start += span)
    {
        float peak = 0.0f;

        for (int i = start; i < start + span; ++i)
            peak = std::max (peak, std::abs (x[i]));

        lowest = std::min (lowest, peak);
        highest = std::max (highest, peak);
    }

    // The lowest peak is clamped so that a silent window gives a large finite ripple rather than a
    // division by zero.
    figures.rippleDb = 20.0 * std::log10 (highest / std::max (lowest, 1.0e-9f));
    figures.pitchErrorCents = cents (fixtures::frequencyBetween (x, from, to, rate), expected);

    // 4410 frames, 100 ms; the wobble is the largest absolute error over consecutive
    // non-overlapping windows of the middle half.
    const int window = (int) (0.1 * rate);
    figures.pitchWobbleCents = 0.0;

    for (int start = from; start + window <= to; start += window)
        figures.pitchWobbleCents = std::max (figures.pitchWobbleCents,
                                             std::abs (cents (fixtures::frequencyBetween (x, start, start + window, rate), expected)));
}

/** Channel 0 above 2 kHz (fourth-order high-pass), where the chord under the clicks has nothing. */
std::vector<float> highsOf (const juce::AudioBuffer<float>& audio)
{
    std::vector<float> highs (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());

    // Two cascaded second-order high-passes give the fourth order; a new filter per pass starts
    // each stage from zeroed state.
    for (int pass = 0; pass < 2; ++pass)
    {
        juce::IIRFilter filter;
        filter.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 2000.0));
        filter.processSamples (highs.data(), (int) highs.size());
    }

    return highs;
}

/** Energy within 15 ms of a place. */
double energyAround (const std::vector<float>& highs, double place)
{
    const int radius = (int) (0.015 * rate);
    // The small floor keeps the ratio in measureClicks finite when a window is silent or lies past
    // the end of the buffer.
    double energy = 1.0e-12;

    // The window is clipped to the buffer, so a place past the end adds nothing to the floor.
    for (int i = std::max (0, (int) place - radius); i < std::min ((int) highs.size(), (int) place + radius); ++i)
        energy += (double) highs[(size_t) i] * highs[(size_t) i];

    return energy;
}

// A click whose highs come out more than 10 dB below the source's counts as lost.
constexpr double lostBelowDb = -10.0;

// Clicks on every beat at 120 BPM over a sustained A major chord. A click's onset is its
// steepest step, found within 30 ms of where it belongs.
void measureClicks (const ClipStretcher& engine, const StretchCase& c, QualityFigures& figures)
{
    // 22050 frames per beat; clicks sit at beats 1 to 15 (22050 up to 330750), and the clip runs
    // to 16.5 beats, so the last click has half a beat after it.
    const int beat = (int) (0.5 * rate);
    std::vector<int> positions;

    for (int b = 1; b < 16; ++b)
        positions.push_back (b * beat);

    // The three chord tones, each at 0.1, all lie below the 2 kHz corner used by highsOf.
    auto source = fixtures::clicks (2, 16 * beat + beat / 2, positions);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.addSample (channel, i, (float) (0.1 * (std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / rate)
                                                          + std::sin (juce::MathConstants<double>::twoPi * 277.18 * i / rate)
                                                          + std::sin (juce::MathConstants<double>::twoPi * 329.63 * i / rate))));

    const auto output = render (engine, source, c.timeRatio, c.pitchScale());
    const auto* x = output.getReadPointer (0);
    const auto sourceHighs = highsOf (source);
    const auto outputHighs = highsOf (output);
    // 1323 frames (30 ms) of search either side; peaks closer than 132 frames (3 ms) to the onset
    // count as the same click.
    const int radius = (int) (0.03 * rate);
    const int apart = (int) (0.003 * rate);
    double total = 0.0;

    figures.onsetMaxMs = 0.0;
    figures.doubledClicks = 0;
    figures.lostClicks = 0;
    figures.weakestClickDb = 0.0;

    for (const int position : positions)
    {
        // Only the ratio moves a click: one at 22050 with a ratio of 1.25 belongs at 27562.5; the
        // pitch does not move it.
        const double expected = position * c.timeRatio;
        // The search starts at frame 1 at the earliest because a step reads the previous sample.
        const int from = std::max (1, (int) expected - radius);
        const int to = std::min (output.getNumSamples(), (int) expected + radius);
        auto step = [x] (int i) { return std::abs (x[i] - x[i - 1]); };

        // On ties the earliest largest step wins.
        int onset = from;

        for (int i = from; i < to; ++i)
            if (step (i) > step (onset))
                onset = i;

        // A second step more than half as large as the onset's, at least 3 ms away, marks the
        // click as doubled.
        float second = 0.0f;

        for (int i = from; i < to; ++i)
            if (std::abs (i - onset) > apart)
                second = std::max (second, step (i));

        const double error = std::abs (onset - expected) * 1000.0 / rate;
        total += error;
        figures.onsetMaxMs = std::max (figures.onsetMaxMs, error);

        if (second > 0.5f * step (onset))
            ++figures.doubledClicks;

        // Output highs around the new place against source highs around the original one; exactly
        // -10 dB is not lost, since the test is strict. weakestClickDb starts at 0, so it never
        // reports a gain.
        const double level = 10.0 * std::log10 (energyAround (outputHighs, expected) / energyAround (sourceHighs, position));
        figures.weakestClickDb = std::min (figures.weakestClickDb, level);

        if (level < lostBelowDb)
            ++figures.lostClicks;
    }

    figures.onsetMeanMs = total / (double) positions.size();
}

/** Mean distance in dB between the two clips' spectra in third-octave bands from 50 Hz to
    16 kHz, frame by frame (46 ms frames every 12 ms), after matching their overall level. Bands
    more than 60 dB below the reference's loudest are not compared. */
double spectralDifference (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& reference)
{
    // 2048-frame frames (46 ms) every 512 frames (about 12 ms), skipping 4410 frames at each end.
    constexpr int order = 11;
    constexpr int size = 1 << order;
    constexpr int hop = size / 4;
    const int edge = (int) (0.1 * rate);
    const int length = std::min (output.getNumSamples(), reference.getNumSamples());

    std::vector<std::pair<int, int>> bands;

    // Bands too narrow to hold a bin are dropped: at 50 Hz the bins run from ceil(2.32) = 3 to
    // ceil(2.93) = 3, which is empty.
    for (double low = 50.0; low < 16000.0; low *= std::pow (2.0, 1.0 / 3.0))
    {
        const int first = (int) std::ceil (low * size / rate);
        const int end = (int) std::ceil (low * std::pow (2.0, 1.0 / 3.0) * size / rate);

        if (end > first)
            bands.emplace_back (first, end);
    }

    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);
    // performFrequencyOnlyForwardTransform needs twice the FFT size of storage.
    std::vector<float> frame (2 * size);

    auto bandEnergies = [&] (const juce::AudioBuffer<float>& audio, int start)
    {
        for (int i = 0; i < size; ++i)
        {
            float sum = 0.0f;

            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                sum += audio.getSample (channel, start + i);

            // Channels are averaged to mono before the transform.
            frame[(size_t) i] = sum / (float) audio.getNumChannels();
        }

        // The previous transform leaves data in the upper half, so it is cleared each frame.
        std::fill (frame.begin() + size, frame.end(), 0.0f);
        window.multiplyWithWindowingTable (frame.data(), size);
        fft.performFrequencyOnlyForwardTransform (frame.data());

        std::vector<double> energies;

        for (const auto& [first, end] : bands)
        {
            double energy = 0.0;

            for (int bin = first; bin < end; ++bin)
                energy += (double) frame[(size_t) bin] * frame[(size_t) bin];

            energies.push_back (energy);
        }

        return energies;
    };

    std::vector<std::vector<double>> out, ref;
    double outTotal = 0.0, refTotal = 0.0;

    // Both clips are read at the same starts, and only while a whole frame plus the edge fits in
    // the shorter one.
    for (int start = edge; start + size + edge <= length; start += hop)
    {
        out.push_back (bandEnergies (output, start));
        ref.push_back (bandEnergies (reference, start));

        for (size_t b = 0; b < bands.size(); ++b)
        {
            outTotal += out.back()[b];
            refTotal += ref.back()[b];
        }
    }

    // Scaling the output's energies to the reference's total removes an overall level change from
    // the comparison.
    const double gain = refTotal / std::max (outTotal, 1.0e-30);
    auto decibels = [] (double energy) { return 10.0 * std::log10 (energy + 1.0e-20); };
    double loudest = -1.0e9;

    for (const auto& energies : ref)
        for (const double energy : energies)
            loudest = std::max (loudest, decibels (energy));

    // Both sides are clamped to 60 dB below the reference's loudest band; cells where both sit at
    // that floor are left out, and no compared cells gives 0.
    const double floor = loudest - 60.0;
    double total = 0.0;
    int cells = 0;

    for (size_t f = 0; f < out.size(); ++f)
    {
        for (size_t b = 0; b < bands.size(); ++b)
        {
            const double a = std::max (floor, decibels (out[f][b] * gain));
            const double r = std::max (floor, decibels (ref[f][b]));

            if (std::max (a, r) > floor)
            {
                total += std::abs (a - r);
                ++cells;
            }
        }
    }

    return cells > 0 ? total / cells : 0.0;
}

// Two loops of the local service's catalogue, rendered by its synthesiser. The synthesiser also
// renders their ideal results: the same loop at the new tempo (the same hits and notes on the
// new grid) or in another key (the pad's sines moved; a pitch-shifted drum loop has no such
// ideal).
const service::Catalogue& catalogue()
{
    // The catalogue is generated once, on first use.
    static const auto generated = service::generateCatalogue ({});
    return generated;
}

const service::ClipRecipe& recipeOf (std::int64_t sampleId)
{
    const auto* sample = catalogue().findSample (sampleId);

    if (sample == nullptr || ! sample->loop)
        throw std::runtime_error ("the catalogue no longer holds the benchmark loop");

    return sample->clip;
}

constexpr std::int64_t drumLoopId = 1190;   // "Soft Beat 02": 4 bars at 120 BPM
constexpr std::int64_t padLoopId = 1262;    // "Bright Atmosphere 14": 4 bars at 113 BPM

juce::AudioBuffer<float> synthesise (const service::ClipRecipe& recipe)
{
    // The clip is rendered at the benchmark rate and copied into a two-channel buffer.
    const auto audio = service::renderClip (recipe, (int) rate);
    juce::AudioBuffer<float> buffer (2, (int) audio.frames());
    std::copy (audio.left.begin(), audio.left.end(), buffer.getWritePointer (0));
    std::copy (audio.right.begin(), audio.right.end(), buffer.getWritePointer (1));
    return buffer;
}

double loopDifference (const ClipStretcher& engine, const StretchCase& c, service::ClipRecipe source)
{
    auto ideal = source;

    // A tempo case renders the ideal at the new tempo: 120 BPM with a ratio of 1.25 becomes 96
    // BPM.
    if (c.semitones == 0)
    {
        ideal.bpm = source.bpm / c.timeRatio;
    }
    else
    {
        // A pitch down starts from the pad an octave up, so both keys stay in the synthesiser's range.
        source.tonic += std::max (0, -c.semitones);
        ideal.tonic = source.tonic + c.semitones;
    }

    return spectralDifference (render (engine, synthesise (source), c.timeRatio, c.pitchScale()), synthesise (ideal));
}

} // namespace

QualityFigures measureQuality (const ClipStretcher& engine, const StretchCase& stretchCase)
{
    QualityFigures figures;
    measureTone (engine, stretchCase, figures);
    measureClicks (engine, stretchCase, figures);

    // With a pitch change, drumLoopDb keeps the value QualityFigures was built with.
    if (stretchCase.semitones == 0)
        figures.drumLoopDb = loopDifference (engine, stretchCase, recipeOf (drumLoopId));

    figures.padDb = loopDifference (engine, stretchCase, recipeOf (padLoopId));
    return figures;
}

} // namespace talvoren::bench

/*
 * Synthesises a clip from its recipe. makeClipEvents lists the timed events, and an EventVoice
 * produces each event's raw tone or noise. renderClip multiplies that by the event's envelope,
 * pans it with constant power and sums it into both channels. Loop events that run past the end
 * wrap to the start, while one-shot events are cut off. The mix is then scaled to a 0.89 peak, and
 * one-shots get a short fade at the end. Wavetables are built once on first use and shared by
 * every voice.
 */
#include "audio_render.h"

#include "clip_events.h"
#include "random.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace talvoren::service
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr int tableSize = 2048;

using Wavetable = std::array<float, tableSize>;

std::vector<double> harmonicWeights (Timbre timbre)
{
    switch (timbre)
    {
        // Amplitudes of harmonics 1, 2, 3 and so on: saw falls as 1/n, and square keeps only odd
        // harmonics.
        case Timbre::saw: return { 1.0, 0.5, 0.333, 0.25, 0.2, 0.167, 0.143, 0.125, 0.111, 0.1 };
        case Timbre::square: return { 1.0, 0.0, 0.333, 0.0, 0.2, 0.0, 0.143, 0.0, 0.111 };
        case Timbre::electricPiano: return { 1.0, 0.45, 0.12, 0.05 };
        case Timbre::pluck: return { 1.0, 0.35, 0.19, 0.12, 0.09, 0.07 };
        case Timbre::voice: return { 0.7, 0.9, 0.6, 0.25, 0.35, 0.12 };
        // Sine, and the count sentinel, get the fundamental alone.
        case Timbre::sine:
        case Timbre::count: break;
    }
    return { 1.0 };
}

// One band-limited cycle per timbre; partials stay far below the Nyquist frequency for the
// notes the clips use.
const Wavetable& wavetable (Timbre timbre)
{
    // A function-local static, so the tables are built on the first call, with initialisation that
    // C++11 makes thread-safe.
    static const auto tables = [] {
        std::array<Wavetable, static_cast<std::size_t> (Timbre::count)> all {};
        for (std::size_t t = 0; t < all.size(); ++t)
        {
            auto weights = harmonicWeights (static_cast<Timbre> (t));
            double largest = 0.0;
            std::array<double, tableSize> cycle {};
            for (int i = 0; i < tableSize; ++i)
            {
                double phase = twoPi * i / tableSize;
                double v = 0.0;
                for (std::size_t h = 0; h < weights.size(); ++h)
                    v += weights[h] * std::sin (phase * static_cast<double> (h + 1));
                cycle[static_cast<std::size_t> (i)] = v;
                // The table is later divided by this peak, so every table spans exactly -1 to 1.
                largest = std::max (largest, std::abs (v));
            }
            for (int i = 0; i < tableSize; ++i)
                all[t][static_cast<std::size_t> (i)] =
                    static_cast<float> (cycle[static_cast<std::size_t> (i)] / largest);
        }
        return all;
    }();
    return tables[static_cast<std::size_t> (timbre)];
}

class EventVoice
{
public:
    // The event is held by reference, so a voice must not outlive it. Seeding from the event makes
    // its noise reproducible.
    EventVoice (const ClipEvent& e, int sampleRate) : event (e), rate (sampleRate), rng (e.seed) {}

    // The event's raw signal (before envelope and amplitude) at time t after its start.
    double next (double t)
    {
        switch (event.kind)
        {
            case EventKind::tone: return tone (t, event.frequency, event.timbre);
            case EventKind::noise: return colouredNoise (event.brightness);
            case EventKind::snare:
                // A sine body decaying with a 50 ms time constant, plus noise.
                return 0.55 * tone (t, event.frequency, Timbre::sine) * std::exp (-t / 0.05)
                       + 0.6 * colouredNoise (event.brightness);
            case EventKind::clap:
            {
                double bursts = 0.0;
                // Three noise bursts 11 ms apart, each decaying with a 6 ms time constant. The
                // loudest one wins, over a 0.35 floor.
                for (double offset : { 0.0, 0.011, 0.022 })
                    if (t >= offset)
                        bursts = std::max (bursts, std::exp (-(t - offset) / 0.006));
                return colouredNoise (event.brightness) * (0.35 + 0.65 * bursts);
            }
            case EventKind::riser:
            {
                // Brightness sweeps from 0.1 to 0.95 over the event. The max guards a zero length.
                double progress = std::clamp (t / std::max (event.length, 1.0e-3), 0.0, 1.0);
                return colouredNoise (0.1 + 0.85 * progress);
            }
        }
        return 0.0;
    }

private:
    double tone (double t, double frequency, Timbre timbre)
    {
        double f = frequency;
        // Glides exponentially from the start frequency toward frequencyEnd; after one glideTime
        // it has covered about 63% of the distance.
        if (event.frequencyEnd > 0.0)
            f = event.frequencyEnd
                + (frequency - event.frequencyEnd) * std::exp (-t / std::max (event.glideTime, 1.0e-3));
        if (event.vibrato > 0.0)
            f *= 1.0 + event.vibrato * std::sin (twoPi * 5.5 * t);
        const auto& table = wavetable (timbre);
        // The phase advances by f/rate on each call, so next must be called once per sample, in
        // order. t only drives the glide and vibrato. Adjacent table entries are linearly
        // interpolated, wrapping at the table end.
        double position = phase * tableSize;
        auto index = static_cast<std::size_t> (position) % tableSize;
        double fraction = position - std::floor (position);
        double value = table[index] + (table[(index + 1) % tableSize] - table[index]) * fraction;
        phase += f / rate;
        // Keeps the phase in [0, 1) so it never loses precision over long events.
        phase -= std::floor (phase);
        return value;
    }

    double colouredNoise (double brightness)
    {
        double white = rng.unit() * 2.0 - 1.0;
        // The first difference acts as a high-pass. lowState is a one-pole low-pass whose
        // coefficient rises from 0.05 to 0.55 with brightness. Brightness crossfades between the
        // two.
        double high = white - previousWhite;
        previousWhite = white;
        lowState += (white - lowState) * (0.05 + 0.5 * brightness);
        return brightness * 0.6 * high + (1.0 - brightness) * 1.6 * lowState;
    }

    const ClipEvent& event;
    double rate;
    Random rng;
    double phase = 0.0;
    double previousWhite = 0.0;
    double lowState = 0.0;
};
} // namespace

StereoAudio renderClip (const ClipRecipe& recipe, int sampleRate)
{
    StereoAudio audio;
    audio.sampleRate = sampleRate;
    // At least one frame, even for a zero length; 2.0 s at 44100 Hz gives 88200 frames.
    auto frames = static_cast<std::size_t> (std::max (1.0, std::round (recipe.lengthSeconds() * sampleRate)));
    audio.left.assign (frames, 0.0f);
    audio.right.assign (frames, 0.0f);

    for (const auto& e : makeClipEvents (recipe))
    {
        EventVoice voice (e, sampleRate);
        auto first = static_cast<long long> (std::llround (e.start * sampleRate));
        auto count = static_cast<long long> (std::llround (e.length * sampleRate));
        // Pan -1..1 maps to an angle of 0..pi/2 for a constant-power law. The sqrt(2) factor gives
        // unit gain on both sides at centre (cos(pi/4) times sqrt(2) = 1).
        double angle = (std::clamp (e.pan, -1.0, 1.0) + 1.0) * twoPi / 8.0;
        auto gainLeft = static_cast<float> (std::cos (angle) * 1.41421356 * e.amplitude);
        auto gainRight = static_cast<float> (std::sin (angle) * 1.41421356 * e.amplitude);
        for (long long i = 0; i < count; ++i)
        {
            long long index = first + i;
            // A loop wraps any overshoot back into the clip. t keeps counting from the event
            // start, so the envelope continues across the wrap.
            if (index >= static_cast<long long> (frames))
            {
                if (! recipe.loop)
                    break;
                index %= static_cast<long long> (frames);
            }
            double t = static_cast<double> (i) / sampleRate;
            auto value = static_cast<float> (voice.next (t) * e.envelope (t));
            audio.left[static_cast<std::size_t> (index)] += value * gainLeft;
            audio.right[static_cast<std::size_t> (index)] += value * gainRight;
        }
    }

    float peak = 0.0f;
    for (std::size_t i = 0; i < frames; ++i)
        peak = std::max ({ peak, std::abs (audio.left[i]), std::abs (audio.right[i]) });
    if (peak > 0.0f)
    {
        // Scales up or down so the peak sample is exactly 0.89. A silent clip stays at zero.
        float scale = 0.89f / peak;
        for (std::size_t i = 0; i < frames; ++i)
        {
            audio.left[i] *= scale;
            audio.right[i] *= scale;
        }
    }

    if (! recipe.loop)
    {
        // A short fade keeps a cut-off one-shot from clicking.
        auto fade = std::min<std::size_t> (frames, static_cast<std::size_t> (sampleRate / 500));
        for (std::size_t i = 0; i < fade; ++i)
        {
            auto g = static_cast<float> (i) / static_cast<float> (fade);
            audio.left[frames - 1 - i] *= g;
            audio.right[frames - 1 - i] *= g;
        }
    }
    return audio;
}
} // namespace talvoren::service

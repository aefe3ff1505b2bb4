/*
 * Turns a ClipRecipe into a list of timed sound events and estimates a waveform from them without
 * rendering audio. A Builder, seeded from the recipe's variant and instrument, runs one generator
 * chosen by instrument and by loop or one-shot. Each generator adds events through add, which
 * draws a seed and a pan from the same random stream, so the result depends on the recipe and on
 * the exact order of the rng calls. Loops follow a four-chord progression in the recipe's key on a
 * grid of sixteenth-note steps. estimateClipPeaks sums every event's envelope peak per time bin
 * and scales the loudest bin to 1.
 */
#include "clip_events.h"

#include "random.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace talvoren::service
{
namespace
{
// Every envelope fades linearly to 0 over its last releaseTime seconds.
constexpr double releaseTime = 0.01;

// MIDI note to hertz: note 69 is 440 Hz and each semitone multiplies by 2^(1/12), so note 81 gives
// 880 Hz and note 57 gives 220 Hz.
double midiToFrequency (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

struct Chord
{
    int root;  // semitones above the key's tonic
    bool minor;
};

// A four-chord progression in the key; loops walk it bar by bar.
std::array<Chord, 4> progression (KeyQuality quality, std::uint64_t variant)
{
    // Odd variants take the second progression of each quality; atonal recipes fall through to the
    // major progressions, because only minor is tested.
    if (quality == KeyQuality::minor)
    {
        if (variant % 2 == 0)
            return { { { 0, true }, { 8, false }, { 3, false }, { 10, false } } };
        return { { { 0, true }, { 5, true }, { 8, false }, { 7, true } } };
    }
    if (variant % 2 == 0)
        return { { { 0, false }, { 9, true }, { 5, false }, { 7, false } } };
    return { { { 0, false }, { 7, false }, { 9, true }, { 5, false } } };
}

std::array<int, 3> chordNotes (int baseNote, const Chord& chord)
{
    // Triad on the chord's root: root, a third (3 semitones for minor, 4 for major) and a fifth at
    // 7. For example, base 60 with {8, false} gives 68, 72, 75.
    int root = baseNote + chord.root;
    return { root, root + (chord.minor ? 3 : 4), root + 7 };
}

// Collects the events of one clip in the order its generators add them. recipe is held by
// reference, so a Builder must not outlive the recipe it was made from.
struct Builder
{
    const ClipRecipe& recipe;
    Random rng;
    std::vector<ClipEvent> events;
    double step = 0.125;  // one sixteenth note in seconds
    int steps = 16;

    explicit Builder (const ClipRecipe& s)
        : recipe (s), rng (mixSeed (s.variant, static_cast<std::uint64_t> (s.instrument) * 131 + 7))
    {
        // A tempo of 0 or less falls back to 120 bpm, and a step is a sixteenth note: 60 / 120 / 4
        // = 0.125 s. steps counts 16 per bar with at least one bar, so bars = 0 still gives 16
        // steps.
        double bpm = recipe.bpm > 0.0 ? recipe.bpm : 120.0;
        step = 60.0 / bpm / 4.0;
        steps = std::max (1, recipe.bars) * 16;
    }

    // The returned reference points into events and stays valid only until the next add, because
    // push_back may reallocate; every voice sets its fields before adding anything else.
    ClipEvent& add (EventKind kind, double start, double length, double amplitude)
    {
        ClipEvent e;
        e.kind = kind;
        e.start = start;
        e.length = length;
        e.amplitude = amplitude;
        e.seed = rng.next();
        e.pan = rng.between (-0.3, 0.3);
        events.push_back (e);
        return events.back();
    }

    // tonic 1 to 12 counts up from C, so tonic 1 and tonic 0 (no key) both leave octaveNote
    // unchanged; keyBase (36) with tonic 3 gives 38.
    int keyBase (int octaveNote) const { return octaveNote + std::max (0, recipe.tonic - 1); }

    const Chord& chordAtStep (int s, const std::array<Chord, 4>& chords) const
    {
        // A chord lasts a bar (16 steps) in loops of two or more bars and half a bar otherwise.
        // Step 40 of a four-bar loop gives 40 / 16 = 2, the third chord; step 12 of a one-bar loop
        // gives 12 / 8 = 1, the second chord.
        int perChord = recipe.bars >= 2 ? 16 : 8;
        return chords[static_cast<std::size_t> ((s / perChord) % 4)];
    }

    // ---- drum voices, shared by loops and one-shots
    void kick (double t, double amp)
    {
        // The pitch glides from 150 Hz down to 48 Hz. Pan is then forced to the centre, overriding
        // the random pan add drew; that draw still advances the rng.
        auto& e = add (EventKind::tone, t, 0.45, amp);
        e.frequency = 150.0;
        e.frequencyEnd = 48.0;
        e.glideTime = 0.07;
        e.decay = 0.18;
        e.pan = 0.0;
    }
    void snare (double t, double amp)
    {
        auto& e = add (EventKind::snare, t, 0.3, amp);
        e.frequency = 190.0;
        e.decay = 0.09;
        e.brightness = 0.6;
    }
    void clap (double t, double amp)
    {
        auto& e = add (EventKind::clap, t, 0.35, amp);
        e.decay = 0.1;
        e.brightness = 0.7;
    }
    void hat (double t, double amp, bool open)
    {
        auto& e = add (EventKind::noise, t, open ? 0.3 : 0.08, amp);
        e.decay = open ? 0.12 : 0.025;
        e.brightness = 0.95;
    }
    void rim (double t, double amp)
    {
        auto& e = add (EventKind::tone, t, 0.08, amp);
        e.frequency = 1700.0;
        e.timbre = Timbre::square;
        e.decay = 0.015;
    }
    void tom (double t, double amp, double frequency)
    {
        auto& e = add (EventKind::tone, t, 0.5, amp);
        e.frequency = frequency * 1.6;
        e.frequencyEnd = frequency;
        e.glideTime = 0.1;
        e.decay = 0.2;
    }
    void conga (double t, double amp)
    {
        auto& e = add (EventKind::tone, t, 0.3, amp);
        // The conga's pitch is drawn after add's own draws, from the same stream, and falls by 8%
        // over 40 ms.
        e.frequency = rng.between (190.0, 380.0);
        e.frequencyEnd = e.frequency * 0.92;
        e.glideTime = 0.04;
        e.decay = 0.09;
    }
    void shaker (double t, double amp)
    {
        auto& e = add (EventKind::noise, t, 0.09, amp);
        e.attack = 0.012;
        e.decay = 0.03;
        e.brightness = 0.85;
    }

    void note (Timbre timbre, double t, double length, double midiNote, double amp, double attack,
               double decay)
    {
        auto& e = add (EventKind::tone, t, length, amp);
        e.timbre = timbre;
        e.frequency = midiToFrequency (midiNote);
        e.attack = attack;
        e.decay = decay;
    }

    // ---- loops
    void drumLoop()
    {
        double bpm = recipe.bpm;
        // Tempo picks the pattern: 110 to 145 bpm gives four-on-the-floor, above 150 a breakbeat,
        // and everything else (including 146 to 150 and an unset 0) the third pattern. Unlike
        // step, this uses recipe.bpm without the 120 fallback.
        bool fourOnFloor = bpm >= 110.0 && bpm <= 145.0;
        bool breakbeat = bpm > 150.0;
        for (int s = 0; s < steps; ++s)
        {
            double t = s * step;
            // inBar is the sixteenth inside the bar, so 0, 4, 8 and 12 are the four beats and 4
            // and 12 are the backbeats.
            int inBar = s % 16;
            if (fourOnFloor)
            {
                if (inBar % 4 == 0)
                    kick (t, 0.9);
                if (inBar == 4 || inBar == 12)
                    clap (t, 0.55);
                if (inBar % 4 == 2)
                    hat (t, 0.35, rng.chance (0.25));
                else if (rng.chance (0.4))
                    hat (t, 0.15, false);
            }
            else if (breakbeat)
            {
                if (inBar == 0 || inBar == 10 || (inBar == 7 && rng.chance (0.5)))
                    kick (t, 0.9);
                if (inBar == 4 || inBar == 12)
                    snare (t, 0.7);
                if (inBar % 2 == 0)
                    hat (t, 0.25, false);
            }
            else
            {
                if (inBar == 0 || inBar == 7 || inBar == 10 || (inBar == 14 && rng.chance (0.4)))
                    kick (t, 0.9);
                if (inBar == 4 || inBar == 12)
                    snare (t, 0.7);
                if (inBar % 2 == 0 || rng.chance (0.2))
                    hat (t, inBar % 4 == 2 ? 0.3 : 0.18, false);
            }
        }
    }

    void percussionLoop()
    {
        for (int s = 0; s < steps; ++s)
        {
            double t = s * step;
            shaker (t, s % 2 == 0 ? 0.25 : 0.14);
            if (rng.chance (0.35))
                conga (t, rng.between (0.4, 0.7));
        }
    }

    void bassLoop()
    {
        auto chords = progression (recipe.quality, recipe.variant);
        int base = keyBase (36);
        for (int s = 0; s < steps; s += 2)
        {
            // Bass moves on eighth notes; the first step of each half bar always plays. Because of
            // short-circuiting, chance is drawn only on the other steps, which changes how far the
            // rng advances.
            if (! (s % 8 == 0 || rng.chance (0.45)))
                continue;
            const auto& chord = chordAtStep (s, chords);
            int n = base + chord.root;
            // The second chance is drawn only when the first fails, so an octave lift is rarer
            // than its 0.15 suggests.
            if (rng.chance (0.2))
                n += 7;
            else if (rng.chance (0.15))
                n += 12;
            note (Timbre::saw, s * step, step * rng.between (1, 3), n, 0.6, 0.004, 0.25);
        }
    }

    void arpeggioLoop (Timbre timbre, int octaveNote, double decay)
    {
        auto chords = progression (recipe.quality, recipe.variant);
        int base = keyBase (octaveNote);
        // pattern picks among the triad's three notes, and steps 8 to 15 of each bar sound an
        // octave higher; step 9 takes pattern[1] = 1, the third, plus 12.
        static const int pattern[] = { 0, 1, 2, 1, 0, 2, 1, 2 };
        for (int s = 0; s < steps; ++s)
        {
            if (rng.chance (0.15))
                continue;
            auto notes = chordNotes (base, chordAtStep (s, chords));
            int n = notes[static_cast<std::size_t> (pattern[s % 8])] + (s % 16 >= 8 ? 12 : 0);
            note (timbre, s * step, step * 1.5, n, 0.35, 0.003, decay);
        }
    }

    void chordLoop (Timbre timbre, int octaveNote, int stepsPerChord, double attack, double decay,
                    double amp)
    {
        auto chords = progression (recipe.quality, recipe.variant);
        int base = keyBase (octaveNote);
        // Each chord is struck as a block every stepsPerChord steps, using the chord in force at
        // its first step: 8 (half a bar) for keys, 16 for strings, 32 for pads.
        for (int s = 0; s < steps; s += stepsPerChord)
        {
            auto notes = chordNotes (base, chordAtStep (s, chords));
            for (int n : notes)
                note (timbre, s * step, step * stepsPerChord, n, amp, attack, decay);
        }
    }

    void guitarLoop()
    {
        auto chords = progression (recipe.quality, recipe.variant);
        int base = keyBase (52);
        for (int s = 0; s < steps; s += 2)
        {
            if (! (s % 4 == 0 || rng.chance (0.5)))
                continue;
            auto notes = chordNotes (base, chordAtStep (s, chords));
            for (std::size_t i = 0; i < notes.size(); ++i)
                note (Timbre::pluck, s * step + static_cast<double> (i) * 0.012, step * 3, notes[i],
                      0.3, 0.002, 0.3);
        }
    }

    void vocalLoop()
    {
        auto chords = progression (recipe.quality, recipe.variant);
        int base = keyBase (60);
        for (int s = 0; s < steps; s += 4)
        {
            if (rng.chance (0.3))
                continue;
            auto notes = chordNotes (base, chordAtStep (s, chords));
            int n = notes[static_cast<std::size_t> (rng.between (0, 2))];
            double len = step * (rng.chance (0.5) ? 4 : 8);
            auto& e = add (EventKind::tone, s * step, len, 0.5);
            e.timbre = Timbre::voice;
            e.frequency = midiToFrequency (n);
            e.attack = 0.04;
            e.decay = 1.5;
            e.vibrato = 0.006;
        }
    }

    void brassLoop()
    {
        auto chords = progression (recipe.quality, recipe.variant);
        int base = keyBase (55);
        for (int s = 0; s < steps; s += 4)
        {
            if (! (s % 16 == 0 || rng.chance (0.4)))
                continue;
            for (int n : chordNotes (base, chordAtStep (s, chords)))
                note (Timbre::saw, s * step, step * 2, n, 0.25, 0.03, 0.25);
        }
    }

    void fxLoop()
    {
        double length = recipe.lengthSeconds();
        // One riser spans the whole loop with its attack at 90% of the length, so its level climbs
        // until just before the end.
        auto& riser = add (EventKind::riser, 0.0, length, 0.6);
        riser.attack = length * 0.9;
        riser.decay = 0.05;
        riser.brightness = 0.8;
        for (int s = 0; s < steps; s += 8)
        {
            auto& e = add (EventKind::tone, s * step, step * 4, 0.25);
            e.frequency = rng.between (300.0, 900.0);
            e.frequencyEnd = e.frequency * rng.between (1.5, 3.0);
            e.glideTime = step * 4;
            e.decay = 0.3;
            e.timbre = Timbre::square;
        }
    }

    // ---- one-shots
    void drumShot()
    {
        // voice modulo 6 picks the drum sound; the hat is open only when the one-shot is longer
        // than 0.4 s. Afterwards no event is allowed to run past recipe.seconds.
        switch (recipe.voice % 6)
        {
            case 0: kick (0.0, 1.0); break;
            case 1: snare (0.0, 0.9); break;
            case 2: clap (0.0, 0.9); break;
            case 3: hat (0.0, 0.8, recipe.seconds > 0.4); break;
            case 4: rim (0.0, 0.8); break;
            default: tom (0.0, 0.9, rng.between (90.0, 180.0)); break;
        }
        for (auto& e : events)
            e.length = std::min (e.length, recipe.seconds);
    }

    void percussionShot()
    {
        if (recipe.voice % 2 == 0)
            conga (0.0, 0.9);
        else
            shaker (0.0, 0.9);
    }

    void pitchedShot (Timbre timbre, int octaveNote, bool chord, double attack, double decay)
    {
        int base = keyBase (octaveNote);
        // A one-shot chord is always the tonic triad, minor only for minor keys; atonal recipes
        // get a major one.
        Chord c { 0, recipe.quality == KeyQuality::minor };
        if (chord)
        {
            for (int n : chordNotes (base, c))
                note (timbre, 0.0, recipe.seconds, n, 0.4, attack, decay);
        }
        else
        {
            note (timbre, 0.0, recipe.seconds, base, 0.8, attack, decay);
        }
    }

    void fxShot()
    {
        if (recipe.voice % 2 == 0)
        {
            auto& e = add (EventKind::riser, 0.0, recipe.seconds, 0.8);
            e.attack = recipe.seconds * 0.85;
            e.decay = 0.04;
        }
        else
        {
            kick (0.0, 0.9);
            auto& tail = add (EventKind::noise, 0.0, recipe.seconds, 0.5);
            tail.decay = recipe.seconds * 0.3;
            tail.brightness = 0.3;
        }
    }

    void build()
    {
        using I = Instrument;
        // Loops and one-shots switch on the same instrument; count shares the pads branch, so
        // every enumerator is handled.
        if (recipe.loop)
        {
            switch (recipe.instrument)
            {
                case I::drums: drumLoop(); break;
                case I::percussion: percussionLoop(); break;
                case I::bass: bassLoop(); break;
                case I::synth: arpeggioLoop (Timbre::square, 60, 0.12); break;
                case I::keys: chordLoop (Timbre::electricPiano, 60, 8, 0.004, 0.6, 0.3); break;
                case I::guitar: guitarLoop(); break;
                case I::vocals: vocalLoop(); break;
                case I::fx: fxLoop(); break;
                case I::strings: chordLoop (Timbre::saw, 55, 16, 0.25, 2.5, 0.18); break;
                case I::brass: brassLoop(); break;
                case I::pads:
                case I::count: chordLoop (Timbre::sine, 60, 32, 0.6, 4.0, 0.3); break;
            }
            return;
        }
        // One-shot attack and decay scale with the clip length, e.g. a 2 s bass note decays with a
        // 0.8 s time constant. Vocals get their vibrato after pitchedShot has added the note.
        double s = recipe.seconds;
        switch (recipe.instrument)
        {
            case I::drums: drumShot(); break;
            case I::percussion: percussionShot(); break;
            case I::bass: pitchedShot (Timbre::saw, 36, false, 0.004, s * 0.4); break;
            case I::synth: pitchedShot (Timbre::square, 60, true, 0.004, s * 0.35); break;
            case I::keys: pitchedShot (Timbre::electricPiano, 60, true, 0.003, s * 0.4); break;
            case I::guitar: pitchedShot (Timbre::pluck, 52, true, 0.002, s * 0.3); break;
            case I::vocals:
                pitchedShot (Timbre::voice, 60, false, 0.04, s);
                for (auto& e : events)
                    e.vibrato = 0.006;
                break;
            case I::fx: fxShot(); break;
            case I::strings: pitchedShot (Timbre::saw, 55, true, 0.2, s * 0.6); break;
            case I::brass: pitchedShot (Timbre::saw, 55, true, 0.03, s * 0.4); break;
            case I::pads:
            case I::count: pitchedShot (Timbre::sine, 60, true, s * 0.3, s * 0.8); break;
        }
    }
};
} // namespace

double ClipEvent::envelope (double t) const
{
    // Linear attack from 0 to 1, then exponential decay with time constant decay, floored at 1e-4
    // so a zero decay never divides by zero. With attack 0.002 and decay 0.2, t = 0.202 gives exp
    // (-1), about 0.37. Within 10 ms of the end the level is scaled down linearly to 0.
    if (t < 0.0 || t >= length)
        return 0.0;
    double level = t < attack ? t / attack : std::exp (-(t - attack) / std::max (decay, 1.0e-4));
    double untilEnd = length - t;
    if (untilEnd < releaseTime)
        level *= untilEnd / releaseTime;
    return level;
}

double ClipEvent::envelopePeak (double t0, double t1) const
{
    // The envelope rises until attack and falls after it, so its peak in a window is at attack
    // when the window contains it, else at the window's edge nearer to it. The window is first
    // clipped to the event.
    t0 = std::max (t0, 0.0);
    t1 = std::min (t1, length);
    if (t1 <= t0)
        return 0.0;
    if (t0 <= attack && attack <= t1)
        return envelope (std::min (attack, length - releaseTime));
    if (t1 < attack)
        return envelope (t1);
    return envelope (t0);
}

std::vector<ClipEvent> makeClipEvents (const ClipRecipe& recipe)
{
    // The Builder is local, so its events are moved out rather than copied.
    Builder builder (recipe);
    builder.build();
    return std::move (builder.events);
}

std::vector<float> estimateClipPeaks (const ClipRecipe& recipe, int binCount)
{
    // There is always at least one bin; a clip of no length gives all zeros, which also keeps
    // binLength from dividing by zero.
    std::vector<double> bins (static_cast<std::size_t> (std::max (binCount, 1)), 0.0);
    double total = recipe.lengthSeconds();
    if (total <= 0.0)
        return std::vector<float> (bins.size(), 0.0f);
    double binLength = total / static_cast<double> (bins.size());

    for (const auto& e : makeClipEvents (recipe))
    {
        // A loop's events that run past its end sound again from its start.
        for (double offset : { 0.0, -total })
        {
            // The second pass, with offset -total, shifts the event a whole loop earlier, so a
            // tail past the end lands in the first bins. In a 2 s loop, an event at 1.9 s lasting
            // 0.3 s also covers 0 to 0.2 s. One-shots stop after the first pass.
            double start = e.start + offset;
            double end = start + e.length;
            if (end <= 0.0 || start >= total)
                continue;
            // The walk starts at the bin holding the event's start and stops at the first bin that
            // begins at or after its end.
            auto first = static_cast<std::size_t> (std::max (0.0, start / binLength));
            for (std::size_t b = first; b < bins.size(); ++b)
            {
                double b0 = static_cast<double> (b) * binLength;
                if (b0 >= end)
                    break;
                // The bin's bounds are turned into times after the event's start, as envelopePeak
                // expects.
                double level = e.envelopePeak (b0 - start, b0 + binLength - start);
                bins[b] += e.amplitude * level;
            }
            if (! recipe.loop)
                break;
        }
    }

    // Bins are scaled by the loudest; an all-silent clip yields zeros instead of dividing by 0.
    double largest = *std::max_element (bins.begin(), bins.end());
    std::vector<float> peaks;
    peaks.reserve (bins.size());
    for (double v : bins)
    {
        double scaled = largest > 0.0 ? v / largest : 0.0;
        peaks.push_back (static_cast<float> (std::round (scaled * 1000.0) / 1000.0));
    }
    return peaks;
}
} // namespace talvoren::service

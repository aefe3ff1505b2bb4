#pragma once

#include "clip_recipe.h"

#include <cstdint>
#include <vector>

namespace talvoren::service
{
enum class Timbre
{
    sine,
    saw,
    square,
    electricPiano,
    pluck,
    voice,
    count
};

enum class EventKind
{
    tone,   // pitched oscillator with an optional pitch glide (kicks and toms too)
    noise,  // white noise, optionally brightened
    snare,  // tone body plus noise
    clap,   // a few noise bursts
    riser   // noise whose level and brightness rise over the event
};

// One sound inside a clip. Times are in seconds from the clip's start.
struct ClipEvent
{
    EventKind kind = EventKind::tone;
    Timbre timbre = Timbre::sine;
    double start = 0.0;
    double length = 0.1;
    double frequency = 440.0;
    double frequencyEnd = 0.0;  // 0: no glide
    double glideTime = 0.05;
    double amplitude = 0.5;
    double attack = 0.002;
    double decay = 0.2;         // time constant of the exponential decay after the attack
    double pan = 0.0;           // -1 left to 1 right
    double brightness = 0.5;    // for noise: 0 dark to 1 bright
    double vibrato = 0.0;       // depth as a share of the frequency
    std::uint64_t seed = 0;

    // Envelope at time t after the event's start, 0 outside it.
    double envelope (double t) const;
    // Largest envelope value between t0 and t1 after the start.
    double envelopePeak (double t0, double t1) const;
};

std::vector<ClipEvent> makeClipEvents (const ClipRecipe& recipe);

// Waveform overview of a clip: one peak per bin, the largest scaled to 1. Estimated from the
// events' envelopes, so the catalogue can show waveforms without rendering any audio.
std::vector<float> estimateClipPeaks (const ClipRecipe& recipe, int binCount);
} // namespace talvoren::service

#pragma once

// What a stretch engine does to the sound, measured on clips whose ideal result is known.

#include "processor/ClipStretcher.h"

#include <cmath>

namespace talvoren::bench
{

/** One rendering the previews need: a loop following the host's tempo, or a pitch shift. */
struct StretchCase
{
    const char* name;
    double timeRatio;
    int semitones;

    double pitchScale() const { return std::pow (2.0, semitones / 12.0); }
};

inline constexpr StretchCase stretchCases[] = {
    { "120->128 BPM", 120.0 / 128.0, 0 },
    { "+3 st", 1.0, 3 },
    { "-12 st", 1.0, -12 },
    { "+12 st", 1.0, 12 },
};

struct QualityFigures
{
    double rippleDb = 0.0;          // steady 440 Hz tone: largest over smallest cycle peak
    double pitchErrorCents = 0.0;   // that tone's frequency against the exact one
    double pitchWobbleCents = 0.0;  // largest error of its frequency in any 100 ms
    double onsetMeanMs = 0.0;       // clicks at 120 BPM over a chord: distance from their place
    double onsetMaxMs = 0.0;
    int doubledClicks = 0;          // clicks with a second copy at least half as strong
    double weakestClickDb = 0.0;    // the weakest click's highs against the source's
    int lostClicks = 0;             // clicks more than 10 dB weaker than in the source
    double drumLoopDb = NAN;        // spectral difference from the ideal rendering, NaN if none
    double padDb = NAN;
};

/** All figures for one engine and one case, from stereo 44.1 kHz clips. */
QualityFigures measureQuality (const ClipStretcher& engine, const StretchCase& stretchCase);

} // namespace talvoren::bench

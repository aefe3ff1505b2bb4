#pragma once

#include "processor/ClipStretcher.h"

namespace talvoren
{

/** SoundTouch: a time-domain stretcher (overlapping sequences of the input, each joined where it
    matches the previous one best) followed or preceded by a resampler for the pitch. Compared
    with the preview engine in the benchmarks; the plug-in does not use it. */
class SoundTouchClipStretcher final : public ClipStretcher
{
public:
    /** How the input is cut and joined. 0 for the sequence or the seek window lets the library
        choose by the tempo. Longer sequences and seek windows join steady tones more smoothly;
        shorter ones keep transients nearer their place. */
    struct Settings
    {
        int sequenceMs = 0;     // length of one sequence
        int seekWindowMs = 0;   // how far around its nominal place a sequence may start
        int overlapMs = 8;      // cross-fade between sequences
        bool quickSeek = false; // coarse-to-fine search for the join instead of a full one
    };

    /** The library's own defaults. */
    SoundTouchClipStretcher() = default;
    explicit SoundTouchClipStretcher (Settings);

    /** The input the engine takes in before it delivers anything: a sequence and its seek
        window (about 90 ms at 44.1 kHz with the library's defaults). */
    int minimumLength (int numChannels, double sampleRate, double timeRatio, double pitchScale) const override;

    bool render (const juce::AudioBuffer<float>& source, double sampleRate, double timeRatio,
                 double pitchScale, juce::AudioBuffer<float>& destination) const override;

private:
    Settings settings;
};

} // namespace talvoren

#pragma once

#include "ClipStretcher.h"

namespace talvoren
{

/** Rubber Band's newer engine (R3) restricted to its single short window, offline: it studies
    the whole clip first. A tempo change keeps transients within about 2 ms of their place; a
    pitch shift moves them further (an octave down, clicks land 5.6 ms off on average and 13 ms
    at worst, and a third of them come out doubled). Its full multi-resolution analysis is a
    little finer still but about three times slower; the older engine moves clicks by up to 6 ms
    and warbles on pure tones when pitch shifted, and with its short window stretches about 1.4
    times as fast but leaves about 1.7 dB of amplitude ripple on a steady tone against 0.15 dB
    from this one, audible on pads and bass. */
class RubberBandClipStretcher final : public ClipStretcher
{
public:
    /** The input the engine needs for its first analysis window: 2,560 frames at 44.1 kHz,
        growing with the sample rate. */
    int minimumLength (int numChannels, double sampleRate, double timeRatio, double pitchScale) const override;

    bool render (const juce::AudioBuffer<float>& source, double sampleRate, double timeRatio,
                 double pitchScale, juce::AudioBuffer<float>& destination) const override;

    /** Asks `cancelled` before each block of 4,096 frames it studies or processes. */
    bool render (const juce::AudioBuffer<float>& source, double sampleRate, double timeRatio,
                 double pitchScale, juce::AudioBuffer<float>& destination,
                 const RenderCancelled& cancelled) const override;
};

} // namespace talvoren

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace talvoren
{

/** The stretch engine configurations that preview rendering can use. */
enum class StretchEngine
{
    faster,             // the older, lighter engine
    finer,              // the newer engine with its full multi-resolution analysis
    finerShortWindow,   // the newer engine restricted to its single short window
    fasterShortWindow   // the lighter engine with its short window
};

/** The engine used for previews. The newer engine with its short window stretches faster than
    the lighter engine, shifts pitch as fast, and keeps transients within about 2 ms of their
    place, while the lighter engine moves clicks by up to 6 ms and warbles on pure tones when
    pitch shifted; the full analysis is a little finer still but about three times slower.
    The lighter engine with its short window stretches about 1.4 times as fast, but a steady tone
    comes out with about 1.7 dB of amplitude ripple against 0.15 dB from this engine, audible on
    pads and bass. */
constexpr StretchEngine previewStretchEngine = StretchEngine::finerShortWindow;

/** The shortest clip the engine can render: the input it needs for its first analysis window
    (2,560 frames at 44.1 kHz for the preview engine, growing with the sample rate). A shorter
    clip is mostly the engine's own padding and comes out silent or cut short. */
int minimumStretchLength (int numChannels, double sampleRate, double timeRatio, double pitchScale,
                          StretchEngine engine = previewStretchEngine);

/** Renders the whole of `source` offline with a fresh engine: its length scaled by `timeRatio`
    and its pitch by `pitchScale`. The output is aligned with the source and fills `destination`
    exactly (cut or padded with silence to its length); `destination` must have the source's
    channel count. Returns false, leaving `destination` untouched, when the source is shorter
    than minimumStretchLength(). */
bool stretchAudio (const juce::AudioBuffer<float>& source, double sampleRate, double timeRatio,
                   double pitchScale, juce::AudioBuffer<float>& destination,
                   StretchEngine engine = previewStretchEngine);

} // namespace talvoren

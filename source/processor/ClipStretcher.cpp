#include "ClipStretcher.h"

#include "RubberBandClipStretcher.h"

#include <cmath>

namespace talvoren
{

bool ClipStretcher::isRenderable (int numChannels, double sampleRate, double timeRatio, double pitchScale)
{
    return numChannels > 0 && sampleRate >= 1.0 && std::isfinite (sampleRate)
        && timeRatio > 0.0 && std::isfinite (timeRatio)
        && pitchScale > 0.0 && std::isfinite (pitchScale);
}

// Rubber Band, measured against SoundTouch in the benchmarks. SoundTouch renders 7 to 30 times
// as fast, but with every setting that keeps a pad about as smooth, stretched clicks land up to
// 4 to 10 ms from their beat and an octave's shift loses or doubles most of them; with settings
// short enough to keep clicks in place, pads come out rough.
const ClipStretcher& previewStretcher()
{
    static const RubberBandClipStretcher engine;
    return engine;
}

int minimumStretchLength (int numChannels, double sampleRate, double timeRatio, double pitchScale)
{
    return previewStretcher().minimumLength (numChannels, sampleRate, timeRatio, pitchScale);
}

bool stretchAudio (const juce::AudioBuffer<float>& source, double sampleRate, double timeRatio,
                   double pitchScale, juce::AudioBuffer<float>& destination,
                   const RenderCancelled& cancelled)
{
    return previewStretcher().render (source, sampleRate, timeRatio, pitchScale, destination, cancelled);
}

} // namespace talvoren

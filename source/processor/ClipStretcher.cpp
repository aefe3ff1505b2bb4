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
                   double pitchScale, juce::AudioBuffer<float>& destination)
{
    return previewStretcher().render (source, sampleRate, timeRatio, pitchScale, destination);
}

} // namespace talvoren

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace talvoren
{

/** Asked between the blocks of a render: true gives the render up. */
using RenderCancelled = std::function<bool()>;

/** A stretch engine: renders a whole clip offline at another length and pitch. Each render
    makes its own engine, so one object serves any number of threads. */
class ClipStretcher
{
public:
    virtual ~ClipStretcher() = default;

    /** The shortest clip the engine can render; a shorter one would be mostly the engine's own
        padding. 0 when the arguments cannot be rendered at all. */
    virtual int minimumLength (int numChannels, double sampleRate, double timeRatio, double pitchScale) const = 0;

    /** Renders the whole of `source`: its length scaled by `timeRatio` and its pitch by
        `pitchScale`. The output is aligned with the source (the engine's start delay is
        compensated) and fills `destination` exactly, cut or padded with silence to its length;
        `destination` must have the source's channel count. Returns false, leaving `destination`
        untouched, when the arguments cannot be rendered or the source is shorter than
        minimumLength(). */
    virtual bool render (const juce::AudioBuffer<float>& source, double sampleRate, double timeRatio,
                         double pitchScale, juce::AudioBuffer<float>& destination) const = 0;

    /** render(), given up (false, `destination` then unusable) as soon as `cancelled` says so.
        An engine that renders in one piece never asks. */
    virtual bool render (const juce::AudioBuffer<float>& source, double sampleRate, double timeRatio,
                         double pitchScale, juce::AudioBuffer<float>& destination,
                         const RenderCancelled& cancelled) const
    {
        juce::ignoreUnused (cancelled);
        return render (source, sampleRate, timeRatio, pitchScale, destination);
    }

protected:
    /** Channel count, sample rate and both factors are positive and finite. */
    static bool isRenderable (int numChannels, double sampleRate, double timeRatio, double pitchScale);
};

/** The engine previews are rendered with. */
const ClipStretcher& previewStretcher();

/** previewStretcher().minimumLength() */
int minimumStretchLength (int numChannels, double sampleRate, double timeRatio, double pitchScale);

/** previewStretcher().render() */
bool stretchAudio (const juce::AudioBuffer<float>& source, double sampleRate, double timeRatio,
                   double pitchScale, juce::AudioBuffer<float>& destination,
                   const RenderCancelled& cancelled = {});

} // namespace talvoren

#include "TessunAudioProcessor.h"

#include "ClipAllocation.h"
#include "ClipStretcher.h"

#include <cmath>
#include <limits>

namespace talvoren
{

std::shared_ptr<TessunAudioProcessor::PreviewClip>
TessunAudioProcessor::renderClip (const std::shared_ptr<PreviewClip>& source, double targetBpm, int semitones,
                                  const RenderCancelled& cancelled)
{
    if (source == nullptr)
        return source;

    // The factor by which the length changes: a 120 BPM loop rendered for 100 BPM grows by 1.2.
    const double ratio = (source->isLoop && source->bpm > 0.0 && targetBpm > 0.0)
                           ? source->bpm / targetBpm
                           : 1.0;

    if (std::abs (ratio - 1.0) < 0.001 && semitones == 0)
        return source;

    const auto newLength = std::max<long long> (1, std::llround ((double) source->audio.getNumSamples() * ratio));

    // A rendering is bounded like a decoded clip, to 128 MiB of float samples: a host that reports
    // a tempo near zero would otherwise ask for a stretch of hours, rendered before it could play.
    constexpr long long maxSampleBytes = 134217728;
    const long long channels = std::max (1, source->audio.getNumChannels());

    if (newLength > std::numeric_limits<int>::max() || newLength * channels * (long long) sizeof (float) > maxSampleBytes)
        return source;

    // A rendering that cannot have its memory, here or in the engine, leaves what plays as it
    // is: the render thread and the preview jobs must not end the host with an exception.
    try
    {
        auto clip = std::make_shared<PreviewClip>();
        clip->sampleRate = source->sampleRate;
        clip->bpm = source->bpm;
        clip->isLoop = source->isLoop;
        clip->isOneShot = source->isOneShot;
        allocateClipAudio (clip->audio, source->audio.getNumChannels(), (int) newLength);

        // A clip too short for the engine plays as it is, unstretched and unshifted.
        if (! stretchAudio (source->audio, source->sampleRate, ratio, std::pow (2.0, semitones / 12.0), clip->audio, cancelled))
            return cancelled != nullptr && cancelled() ? nullptr : source;

        return clip;
    }
    catch (...)
    {
        return nullptr;
    }
}

} // namespace talvoren

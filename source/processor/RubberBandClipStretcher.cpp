/*
 * Time-stretches and pitch-shifts a whole clip offline with Rubber Band in two passes over the
 * source, each in blocks of 4,096 frames: a study pass, then a process pass whose output is
 * drained after every block. Output goes straight into the destination, whose length the caller
 * sets; frames before the engine's start delay or beyond that length go to a scratch buffer and
 * are dropped. A render fails when the parameters fail isRenderable, the channel counts differ,
 * the source is shorter than the engine's first window, or `cancelled` says so between blocks.
 */
#include "RubberBandClipStretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace talvoren
{

namespace
{
    using Engine = RubberBand::RubberBandStretcher;

    // The clip is fed to the engine and read back in blocks of this many frames.
    constexpr int chunkFrames = 4096;

    // Builds the engine the same way for minimumLength and render, so the length one reports is
    // the length the other checks.
    Engine makeEngine (int numChannels, double sampleRate, double timeRatio, double pitchScale)
    {
        // Offline: the engine studies the whole clip first and delivers an exact length.
        // One thread: renders run on their own worker and must not take over the machine.
        const Engine::Options options = Engine::OptionProcessOffline | Engine::OptionThreadingNever
                                      | Engine::OptionEngineFiner | Engine::OptionWindowShort;

        // The engine takes a whole-number rate, so a rate such as 44099.6 is rounded to 44100.
        return Engine ((size_t) std::lround (sampleRate), (size_t) numChannels, options, timeRatio, pitchScale);
    }
}

int RubberBandClipStretcher::minimumLength (int numChannels, double sampleRate, double timeRatio,
                                            double pitchScale) const
{
    if (! isRenderable (numChannels, sampleRate, timeRatio, pitchScale))
        return 0;

    // Returns 0 for parameters that cannot be rendered, so callers can treat 0 as no valid
    // minimum.
    return (int) makeEngine (numChannels, sampleRate, timeRatio, pitchScale).getSamplesRequired();
}

bool RubberBandClipStretcher::render (const juce::AudioBuffer<float>& source, double sampleRate, double timeRatio,
                                      double pitchScale, juce::AudioBuffer<float>& destination) const
{
    // An empty callback means the render is never cancelled.
    return render (source, sampleRate, timeRatio, pitchScale, destination, {});
}

bool RubberBandClipStretcher::render (const juce::AudioBuffer<float>& source, double sampleRate, double timeRatio,
                                      double pitchScale, juce::AudioBuffer<float>& destination,
                                      const RenderCancelled& cancelled) const
{
    // Tolerates an empty callback, which the five-argument overload passes.
    const auto isCancelled = [&cancelled] { return cancelled != nullptr && cancelled(); };

    const int numChannels = source.getNumChannels();
    const int sourceLength = source.getNumSamples();

    if (! isRenderable (numChannels, sampleRate, timeRatio, pitchScale)
        || destination.getNumChannels() != numChannels)
        return false;

    auto stretcher = makeEngine (numChannels, sampleRate, timeRatio, pitchScale);

    // A source shorter than the engine's first analysis window is refused before any work is done.
    if (sourceLength < (int) stretcher.getSamplesRequired())
        return false;

    stretcher.setExpectedInputDuration ((size_t) sourceLength);
    stretcher.setMaxProcessSize ((size_t) chunkFrames);

    std::vector<const float*> input ((size_t) numChannels);

    auto pointInput = [&] (int start)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            input[(size_t) channel] = source.getReadPointer (channel, start);
    };

    for (int start = 0; start < sourceLength; start += chunkFrames)
    {
        if (isCancelled())
            return false;

        const int count = std::min (chunkFrames, sourceLength - start);
        pointInput (start);
        // The last block is flagged final so the engine knows the study pass has ended and can
        // plan the whole output.
        stretcher.study (input.data(), (size_t) count, start + count >= sourceLength);
    }

    // Output is written straight into the destination. What the engine delivers before its
    // start delay (none in offline mode, which compensates internally) and after the wanted
    // length is read into scratch and dropped, so the clip stays aligned and exact.
    const int newLength = destination.getNumSamples();
    // Clearing first means that any tail the engine never delivers stays silent, and true is still
    // returned.
    destination.clear();

    juce::AudioBuffer<float> scratch (numChannels, chunkFrames);
    std::vector<float*> output ((size_t) numChannels);
    auto toSkip = (int64_t) stretcher.getStartDelay();
    int written = 0;

    auto retrieveAvailable = [&]
    {
        for (;;)
        {
            const int available = stretcher.available();

            if (available <= 0)
                return;

            int count = 0;

            // While the start delay remains, or once the destination is full, output is drained
            // into scratch so that the engine's queue still empties.
            if (toSkip > 0 || written >= newLength)
            {
                // While skipping, a retrieve never takes more than the skip that remains. For
                // example, with 100 frames left to skip and 3,000 available, 100 go to scratch and
                // the next pass writes to the destination.
                count = (int) std::min<int64_t> ({ (int64_t) available, (int64_t) chunkFrames,
                                                   toSkip > 0 ? toSkip : (int64_t) chunkFrames });
                for (int channel = 0; channel < numChannels; ++channel)
                    output[(size_t) channel] = scratch.getWritePointer (channel);
            }
            else
            {
                // Capped at the space left, so the destination is never overrun.
                count = std::min (available, newLength - written);
                for (int channel = 0; channel < numChannels; ++channel)
                    output[(size_t) channel] = destination.getWritePointer (channel, written);
            }

            const auto got = (int) stretcher.retrieve (output.data(), (size_t) count);

            // Stops when the engine delivers nothing, so the loop cannot spin.
            if (got <= 0)
                return;

            if (toSkip > 0)
                toSkip -= got;
            else if (written < newLength)
                written += got;
        }
    };

    for (int start = 0; start < sourceLength; start += chunkFrames)
    {
        if (isCancelled())
            return false;

        const int count = std::min (chunkFrames, sourceLength - start);
        pointInput (start);
        stretcher.process (input.data(), (size_t) count, start + count >= sourceLength);
        retrieveAvailable();
    }

    // One more drain picks up output that becomes available only after the final block.
    retrieveAvailable();
    return true;
}

} // namespace talvoren

#include "ClipStretcher.h"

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

    Engine::Options optionsFor (StretchEngine engine)
    {
        // Offline: the engine studies the whole clip first and delivers an exact length.
        // One thread: renders run on their own worker and must not take over the machine.
        const Engine::Options common = Engine::OptionProcessOffline | Engine::OptionThreadingNever;

        switch (engine)
        {
            case StretchEngine::faster:            return common | Engine::OptionEngineFaster;
            case StretchEngine::finer:             return common | Engine::OptionEngineFiner;
            case StretchEngine::fasterShortWindow: return common | Engine::OptionEngineFaster | Engine::OptionWindowShort;
            case StretchEngine::finerShortWindow:  break;
        }

        return common | Engine::OptionEngineFiner | Engine::OptionWindowShort;
    }

    Engine makeEngine (int numChannels, double sampleRate, double timeRatio, double pitchScale,
                       StretchEngine engine)
    {
        return Engine ((size_t) std::lround (sampleRate), (size_t) numChannels, optionsFor (engine),
                       timeRatio, pitchScale);
    }

    bool canRender (int numChannels, double sampleRate, double timeRatio, double pitchScale)
    {
        return numChannels > 0 && sampleRate >= 1.0 && std::isfinite (sampleRate)
            && timeRatio > 0.0 && std::isfinite (timeRatio)
            && pitchScale > 0.0 && std::isfinite (pitchScale);
    }
}

int minimumStretchLength (int numChannels, double sampleRate, double timeRatio, double pitchScale,
                          StretchEngine engine)
{
    if (! canRender (numChannels, sampleRate, timeRatio, pitchScale))
        return 0;

    return (int) makeEngine (numChannels, sampleRate, timeRatio, pitchScale, engine).getSamplesRequired();
}

bool stretchAudio (const juce::AudioBuffer<float>& source, double sampleRate, double timeRatio,
                   double pitchScale, juce::AudioBuffer<float>& destination, StretchEngine engine)
{
    const int numChannels = source.getNumChannels();
    const int sourceLength = source.getNumSamples();

    if (! canRender (numChannels, sampleRate, timeRatio, pitchScale)
        || destination.getNumChannels() != numChannels)
        return false;

    auto stretcher = makeEngine (numChannels, sampleRate, timeRatio, pitchScale, engine);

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
        const int count = std::min (chunkFrames, sourceLength - start);
        pointInput (start);
        stretcher.study (input.data(), (size_t) count, start + count >= sourceLength);
    }

    // Output is written straight into the destination. What the engine delivers before its
    // start delay (none in offline mode, which compensates internally) and after the wanted
    // length is read into scratch and dropped, so the clip stays aligned and exact.
    const int newLength = destination.getNumSamples();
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

            if (toSkip > 0 || written >= newLength)
            {
                count = (int) std::min<int64_t> ({ (int64_t) available, (int64_t) chunkFrames,
                                                   toSkip > 0 ? toSkip : (int64_t) chunkFrames });
                for (int channel = 0; channel < numChannels; ++channel)
                    output[(size_t) channel] = scratch.getWritePointer (channel);
            }
            else
            {
                count = std::min (available, newLength - written);
                for (int channel = 0; channel < numChannels; ++channel)
                    output[(size_t) channel] = destination.getWritePointer (channel, written);
            }

            const auto got = (int) stretcher.retrieve (output.data(), (size_t) count);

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
        const int count = std::min (chunkFrames, sourceLength - start);
        pointInput (start);
        stretcher.process (input.data(), (size_t) count, start + count >= sourceLength);
        retrieveAvailable();
    }

    retrieveAvailable();
    return true;
}

} // namespace talvoren

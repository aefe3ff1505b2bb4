#include "SoundTouchClipStretcher.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace talvoren
{

namespace
{
    using soundtouch::SoundTouch;

    // The clip is fed to the engine and read back in blocks of this many frames. Reading back
    // after every block keeps the engine's output buffer small; left to grow over a whole clip,
    // it costs several times the stretching itself.
    constexpr int chunkFrames = 4096;

    // The library throws on a higher sample rate.
    constexpr long maxSampleRate = 192000;

    // The resampler's anti-alias filter has this many taps (the library's default).
    constexpr int filterTaps = 64;

    bool isSupported (int numChannels, double sampleRate)
    {
        return numChannels <= SOUNDTOUCH_MAX_CHANNELS && std::lround (sampleRate) <= maxSampleRate;
    }

    void configure (SoundTouch& engine, int numChannels, double sampleRate, double timeRatio,
                    double pitchScale, const SoundTouchClipStretcher::Settings& settings)
    {
        engine.setSampleRate ((unsigned int) std::lround (sampleRate));
        engine.setChannels ((unsigned int) numChannels);
        engine.setTempo (1.0 / timeRatio);
        engine.setPitch (pitchScale);
        engine.setSetting (SETTING_SEQUENCE_MS, settings.sequenceMs);
        engine.setSetting (SETTING_SEEKWINDOW_MS, settings.seekWindowMs);
        engine.setSetting (SETTING_OVERLAP_MS, settings.overlapMs);
        engine.setSetting (SETTING_USE_QUICKSEEK, settings.quickSeek ? 1 : 0);

        // Without a pitch change nothing is resampled, so there is nothing to alias.
        engine.setSetting (SETTING_USE_AA_FILTER, pitchScale != 1.0 ? 1 : 0);
        engine.setSetting (SETTING_AA_FILTER_LENGTH, filterTaps);
    }

    /** Output frames by which the engine's output lags the source on average (negative when it
        leads). Each sequence plays its input at the input's own speed, so within a sequence
        the output drifts from its ideal place by (1 - 1 / tempo) per frame: by half a
        sequence's drift on average. The resampler lags too, as measured on impulses: a pitch
        down resamples before stretching and lags by one resampled frame plus half the
        anti-alias filter for every frame the resampling adds; a pitch up resamples after
        stretching and lags by one input frame. */
    double startDelay (const SoundTouch& engine, double timeRatio, double pitchScale)
    {
        const double stretchTempo = 1.0 / (timeRatio * pitchScale);
        const double drift = engine.getSetting (SETTING_NOMINAL_OUTPUT_SEQUENCE) / 2.0 * (1.0 - 1.0 / stretchTempo);

        if (pitchScale > 1.0)
            return drift + 1.0 / pitchScale;

        const double resampled = pitchScale < 1.0 ? 1.0 + filterTaps / 2 * (1.0 / pitchScale - 1.0) : 1.0;
        return drift + resampled / stretchTempo;
    }
}

SoundTouchClipStretcher::SoundTouchClipStretcher (Settings s) : settings (s) {}

int SoundTouchClipStretcher::minimumLength (int numChannels, double sampleRate, double timeRatio,
                                            double pitchScale) const
{
    if (! isRenderable (numChannels, sampleRate, timeRatio, pitchScale) || ! isSupported (numChannels, sampleRate))
        return 0;

    SoundTouch engine;
    configure (engine, numChannels, sampleRate, timeRatio, pitchScale, settings);
    return engine.getSetting (SETTING_INITIAL_LATENCY);
}

bool SoundTouchClipStretcher::render (const juce::AudioBuffer<float>& source, double sampleRate, double timeRatio,
                                      double pitchScale, juce::AudioBuffer<float>& destination) const
{
    const int numChannels = source.getNumChannels();
    const int sourceLength = source.getNumSamples();

    if (! isRenderable (numChannels, sampleRate, timeRatio, pitchScale) || ! isSupported (numChannels, sampleRate)
        || destination.getNumChannels() != numChannels)
        return false;

    SoundTouch engine;
    configure (engine, numChannels, sampleRate, timeRatio, pitchScale, settings);

    if (sourceLength < engine.getSetting (SETTING_INITIAL_LATENCY))
        return false;

    const int newLength = destination.getNumSamples();
    destination.clear();

    // The engine works on interleaved frames.
    std::vector<float> input ((size_t) chunkFrames * (size_t) numChannels);
    std::vector<float> output ((size_t) chunkFrames * (size_t) numChannels);
    // A late engine's first frames are dropped; an early one's output starts after silence.
    const auto delay = (int64_t) std::llround (startDelay (engine, timeRatio, pitchScale));
    auto toSkip = std::max<int64_t> (0, delay);
    int written = (int) std::min<int64_t> (newLength, std::max<int64_t> (0, -delay));

    auto receiveAvailable = [&]
    {
        for (;;)
        {
            const auto got = (int) engine.receiveSamples (output.data(), (unsigned int) chunkFrames);

            if (got <= 0)
                return;

            const int skipped = (int) std::min<int64_t> (toSkip, got);
            toSkip -= skipped;
            const int count = std::min (got - skipped, newLength - written);

            for (int channel = 0; channel < numChannels; ++channel)
            {
                auto* out = destination.getWritePointer (channel, written);
                const float* in = output.data() + (size_t) skipped * (size_t) numChannels + (size_t) channel;

                for (int i = 0; i < count; ++i)
                    out[i] = in[(size_t) i * (size_t) numChannels];
            }

            written += std::max (0, count);
        }
    };

    for (int start = 0; start < sourceLength; start += chunkFrames)
    {
        const int count = std::min (chunkFrames, sourceLength - start);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const float* in = source.getReadPointer (channel, start);

            for (int i = 0; i < count; ++i)
                input[(size_t) i * (size_t) numChannels + (size_t) channel] = in[i];
        }

        engine.putSamples (input.data(), (unsigned int) count);
        receiveAvailable();
    }

    // Silence pushes the end of the clip out of the engine's buffers. The engine holds at most
    // its initial latency of input, so twice that (plus the start delay) always suffices.
    std::fill (input.begin(), input.end(), 0.0f);
    const int64_t tailLimit = 2 * ((int64_t) engine.getSetting (SETTING_INITIAL_LATENCY) + chunkFrames)
                            + (int64_t) std::ceil ((double) std::max<int64_t> (0, delay) / timeRatio);

    for (int64_t pushed = 0; written < newLength && pushed < tailLimit; pushed += chunkFrames)
    {
        engine.putSamples (input.data(), (unsigned int) chunkFrames);
        receiveAvailable();
    }

    return true;
}

} // namespace talvoren

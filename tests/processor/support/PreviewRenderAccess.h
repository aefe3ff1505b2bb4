#pragma once

#include "AudioFixtures.h"
#include "processor/ClipAllocation.h"
#include "processor/TessunAudioProcessor.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace talvoren
{

/** Reaches the processor's render state, which has no public reader: the clips, the tempo and
    pitch they were rendered for, the render thread and the hook before a render's commit. */
struct PreviewRenderTestAccess
{
    using Clip = TessunAudioProcessor::PreviewClip;

    static std::shared_ptr<Clip> playback (const TessunAudioProcessor& p) { return std::atomic_load (&p.playbackClip); }
    static std::shared_ptr<Clip> source (const TessunAudioProcessor& p)   { return std::atomic_load (&p.sourceClip); }
    static int renderedPitch (const TessunAudioProcessor& p)              { return p.renderedPitch.load(); }
    static int requestedPitch (const TessunAudioProcessor& p)             { return p.requestedPitch.load(); }
    static double renderedBpm (const TessunAudioProcessor& p)             { return p.renderedBpm.load(); }
    static void setHostBpm (TessunAudioProcessor& p, double bpm)          { p.hostBpm = bpm; }

    /** The progress, read under the render lock: an installation swaps the clip and maps the
        position onto it under that lock, so the two are read from the same clip. */
    static double progress (TessunAudioProcessor& p)
    {
        const juce::ScopedLock lock (p.renderLock);
        return p.getPreviewProgress();
    }

    /** True once no render waits or runs. */
    static bool isIdle (TessunAudioProcessor& p) { return p.renderThread.isIdle(); }

    static void setRenderCommitHook (void (*hook)()) { TessunAudioProcessor::renderCommitHook = hook; }
};

/** Holds the first render that has rendered its clip, before its commit test, until release():
    while it is held the test knows which pitch and tempo that render works with and that it is
    still under way. Later renders pass straight through. Declare it before the processor, so that
    it outlives every render. */
class RenderCommitGate
{
public:
    RenderCommitGate()
    {
        current = this;
        PreviewRenderTestAccess::setRenderCommitHook (&RenderCommitGate::reached);
    }

    ~RenderCommitGate()
    {
        release();
        PreviewRenderTestAccess::setRenderCommitHook (nullptr);
        current = nullptr;
    }

    /** Waits until a render is held; false after a minute, so a fault fails the test. */
    bool waitUntilHeld()   { return held.wait (60000); }
    void release()         { released.signal(); }

    /** The renders that have reached their commit test so far, the held one included. */
    int renders() const    { return reachedCount.load(); }

private:
    static void reached()
    {
        auto* gate = current.load();

        if (gate == nullptr)
            return;

        gate->reachedCount.fetch_add (1);

        if (gate->taken.exchange (true))
            return;

        gate->held.signal();
        gate->released.wait (60000);
    }

    static inline std::atomic<RenderCommitGate*> current { nullptr };
    std::atomic<bool> taken { false };
    std::atomic<int> reachedCount { 0 };
    juce::WaitableEvent held, released;
};

namespace render_test
{

/** While it lives, a clip buffer of more than `bytes` fails to allocate as it would where the
    memory has run out. */
struct ScopedClipAllocationLimit
{
    explicit ScopedClipAllocationLimit (size_t bytes) { clipAllocationLimitForTesting = bytes; }
    ~ScopedClipAllocationLimit() { clipAllocationLimitForTesting = std::numeric_limits<size_t>::max(); }

    JUCE_DECLARE_NON_COPYABLE (ScopedClipAllocationLimit)
};

using Clip = TessunAudioProcessor::PreviewClip;

/** Waits, polling, until the condition holds; gives up after a minute so a fault fails the
    test instead of hanging it. */
template <typename Condition>
bool waitFor (Condition condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes (1);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;

        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    return true;
}

/** The frequency of a periodic signal, from the rising zero crossings of its middle half
    (away from the engine's edges). */
inline double measureFrequency (const juce::AudioBuffer<float>& audio, double sampleRate, int channel = 0)
{
    const auto length = audio.getNumSamples();
    return fixtures::frequencyBetween (audio.getReadPointer (channel), length / 4 + 1, length * 3 / 4, sampleRate);
}

inline double rms (const juce::AudioBuffer<float>& audio, int channel = 0)
{
    return audio.getNumSamples() > 0 ? (double) audio.getRMSLevel (channel, 0, audio.getNumSamples()) : 0.0;
}

inline std::shared_ptr<Clip> makeClip (juce::AudioBuffer<float> audio, double sampleRate, double bpm,
                                       bool isLoop, bool isOneShot)
{
    auto clip = std::make_shared<Clip>();
    clip->audio = std::move (audio);
    clip->sampleRate = sampleRate;
    clip->bpm = bpm;
    clip->isLoop = isLoop;
    clip->isOneShot = isOneShot;
    return clip;
}

} // namespace render_test
} // namespace talvoren

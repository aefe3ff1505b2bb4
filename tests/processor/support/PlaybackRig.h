#pragma once

#include "processor/TessunAudioProcessor.h"

#include <cmath>
#include <memory>
#include <vector>

namespace talvoren
{

/** Reads the processor's private playback state that has no public reader: the armed beat,
    the active flag and the position; and sets the hook inside the audio callback. */
struct TessunAudioProcessorTestAccess
{
    static double nextStartBeat (const TessunAudioProcessor& p)   { return p.nextStartBeat.load(); }
    static bool isActive (const TessunAudioProcessor& p)          { return p.previewActive.load(); }
    static double playPosition (const TessunAudioProcessor& p)    { return p.playPosition.load(); }
    static void setBlockWriteBackHook (void (*hook)())            { TessunAudioProcessor::blockWriteBackHook = hook; }
};

namespace playback_test
{

using Clip = TessunAudioProcessor::PreviewClip;
using Access = TessunAudioProcessorTestAccess;

/** One block's worth of host transport. */
struct HostState
{
    bool hasPosition = true;
    bool hasBpm = true;
    bool hasPpq = true;
    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = false;
};

inline HostState playingAt (double ppq, double bpm = 120.0)   { return { true, true, true, bpm, ppq, true }; }
inline HostState stoppedAt (double ppq, double bpm = 120.0)   { return { true, true, true, bpm, ppq, false }; }
inline HostState noPosition()                                  { return { false, false, false, 120.0, 0.0, false }; }

/** A play head that reports whatever the test set for the coming block. */
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    HostState state;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! state.hasPosition)
            return {};

        PositionInfo info;

        if (state.hasBpm)
            info.setBpm (state.bpm);

        if (state.hasPpq)
            info.setPpqPosition (state.ppq);

        info.setIsPlaying (state.playing);
        return info;
    }
};

enum class Kind { loop, oneShot, other };

inline const char* kindName (Kind kind)
{
    return kind == Kind::loop ? "loop" : kind == Kind::oneShot ? "one-shot" : "other";
}

/** A clip whose sample i on channel 0 is (i + 1) / length, and the negative of that on channel 1,
    so an output value tells the position it was read from and the channel it came from. */
inline std::shared_ptr<Clip> rampClip (Kind kind, int length, double sampleRate = 48000.0,
                                       double bpm = 0.0, int channels = 2)
{
    auto clip = std::make_shared<Clip>();
    clip->audio.setSize (channels, length);
    clip->sampleRate = sampleRate;
    clip->bpm = bpm;
    clip->isLoop = kind == Kind::loop;
    clip->isOneShot = kind == Kind::oneShot;

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            clip->audio.setSample (ch, i, (ch == 0 ? 1.0f : -1.0f) * (float) (i + 1) / (float) length);

    return clip;
}

/** The clip's value at a fractional position, interpolated between neighbours as playback does. */
inline double clipValueAt (const Clip& clip, int channel, double pos)
{
    const int length = clip.audio.getNumSamples();
    const int i0 = (int) pos;
    int i1 = i0 + 1;

    if (i1 >= length)
        i1 = clip.isLoop ? 0 : length - 1;

    const double s0 = clip.audio.getSample (channel, i0);
    const double s1 = clip.audio.getSample (channel, i1);
    return s0 + (s1 - s0) * (pos - i0);
}

/** A processor prepared at a sample rate, with a scripted play head and one output block. */
class PlaybackRig
{
public:
    explicit PlaybackRig (double sampleRate = 48000.0, int blockSize = 512)
        : buffer (2, blockSize), rate (sampleRate)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        processor.setPlayHead (&head);
    }

    ~PlaybackRig() { processor.setPlayHead (nullptr); }

    double beatsPerSample (double bpm = 120.0) const   { return bpm / (rate * 60.0); }
    int blockSize() const                              { return buffer.getNumSamples(); }

    /** Installs a clip, stopped, as its own source and playback. A loop is declared as prepared
        for the current host tempo, so nothing is rendered again. */
    bool install (std::shared_ptr<Clip> clip, std::shared_ptr<Clip> playback = {})
    {
        TessunAudioProcessor::PreparedPreview prepared;
        prepared.renderedBpm = clip->isLoop && processor.isTempoSyncOn() ? processor.getHostTransport().bpm : 0.0;
        prepared.playback = playback != nullptr ? std::move (playback) : clip;
        prepared.source = std::move (clip);
        return processor.setPreview (std::move (prepared));
    }

    const juce::AudioBuffer<float>& run (const HostState& state)
    {
        head.state = state;
        processor.processBlock (buffer, midi);
        return buffer;
    }

    /** Runs a block without samples, as a host may send between two others. */
    void runEmpty (const HostState& state)
    {
        juce::AudioBuffer<float> empty (2, 0);
        head.state = state;
        processor.processBlock (empty, midi);
    }

    /** Runs `blocks` consecutive blocks of a host playing from `ppq` and returns channel 0. */
    std::vector<float> runPlaying (double ppq, int blocks, double bpm = 120.0)
    {
        std::vector<float> out;
        const int n = blockSize();

        for (int b = 0; b < blocks; ++b)
        {
            run (playingAt (ppq + b * n * beatsPerSample (bpm), bpm));
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }

        return out;
    }

    /** The position of the host at the end of `blocks` blocks played from `ppq`. */
    double ppqAfter (double ppq, int blocks, double bpm = 120.0) const
    {
        return ppq + blocks * blockSize() * beatsPerSample (bpm);
    }

    ScriptedPlayHead head;   // declared first: the processor points at it until it goes
    TessunAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

private:
    double rate;
};

/** Index of the first non-silent sample, or -1. */
inline int firstSound (const std::vector<float>& samples, int from = 0)
{
    for (int i = from; i < (int) samples.size(); ++i)
        if (samples[(size_t) i] != 0.0f)
            return i;

    return -1;
}

inline int firstSound (const juce::AudioBuffer<float>& block, int channel = 0)
{
    for (int i = 0; i < block.getNumSamples(); ++i)
        if (block.getSample (channel, i) != 0.0f)
            return i;

    return -1;
}

} // namespace playback_test
} // namespace talvoren

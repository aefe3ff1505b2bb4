#include "TessunAudioProcessor.h"

#include "BeatGrid.h"

#include <cmath>

namespace talvoren
{

namespace
{
    constexpr int noRepeatMode = 5;

    /** What the host told this block about its transport. */
    struct HostBlock
    {
        bool available = false;
        double bpm = 120.0;
        double ppq = 0.0;
        bool ppqValid = false;
        bool isPlaying = false;
    };

    HostBlock readHost (juce::AudioPlayHead* playHead)
    {
        HostBlock host;

        if (playHead == nullptr)
            return host;

        if (const auto position = playHead->getPosition())
        {
            host.available = true;

            if (const auto bpm = position->getBpm())
                host.bpm = *bpm;

            if (const auto ppq = position->getPpqPosition())
            {
                host.ppq = *ppq;
                host.ppqValid = std::isfinite (*ppq);
            }

            host.isPlaying = position->getIsPlaying();
        }

        return host;
    }

    /** The block sample at which an event `samplesFromStart` samples after the block start falls:
        rounded to the nearest sample (halves away from zero) and kept inside the block, so an event
        slightly before the block plays from its first sample and one at its end from its last. */
    int sampleIndexInBlock (double samplesFromStart, int numSamples)
    {
        if (! (samplesFromStart > 0.0))
            return 0;

        if (samplesFromStart >= (double) (numSamples - 1))
            return numSamples - 1;

        return (int) std::round (samplesFromStart);
    }

    double clipLength (const TessunAudioProcessor::PreviewClip* clip)
    {
        return clip != nullptr ? (double) clip->audio.getNumSamples() : 0.0;
    }

    /** The playback state a block works on: read when it begins, written back when it ends. */
    struct BlockState
    {
        double position = 0.0;
        bool playing = false;
        bool active = false;
        bool waiting = false;
        double nextStartBeat = 0.0;
        bool hostWasPlaying = false;
    };
}

std::atomic<void (*)()> TessunAudioProcessor::blockWriteBackHook { nullptr };

void TessunAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (! buffer.hasBeenCleared())
        buffer.clear();

    const int numSamples = buffer.getNumSamples();

    // The gain ramps linearly across the block from the smoother's value at its start to the
    // value it reaches at its end.
    gainSmoother.setTargetValue (previewGain.load());
    const float gainStart = gainSmoother.getCurrentValue();
    const float gainEnd = gainSmoother.skip (numSamples);

    const auto host = readHost (getPlayHead());
    hostPositionAvailable = host.available;
    hostBpm = host.bpm;
    hostPpqPosition = host.ppq;
    hostIsPlaying = host.isPlaying;

    // A block without samples holds no time: a grid point or a transport edge taken here would
    // have no sample to sound on and be lost, so such a block leaves the playback state alone.
    if (numSamples <= 0)
        return;

    // The block works on its own copy of the playback state and writes it back at its end,
    // unless a command has changed the state meanwhile (see PlaybackCommandGate).
    const auto commandsAtStart = playbackCommands.blockBegins();
    BlockState state;
    state.position = playPosition.load();
    state.playing = previewPlaying.load();
    state.active = previewActive.load();
    state.waiting = waitingForStart.load();
    state.nextStartBeat = nextStartBeat.load();
    state.hostWasPlaying = host.isPlaying;

    // A block that does not write back leaves the host's previous state too, so that a transport
    // edge it saw is seen again by the next block, on top of the command's state.
    const bool wasPlaying = hostWasPlaying.load();
    const bool sync = tempoSync.load();
    const int mode = repeatMode.load();

    // Our own reference keeps the clip alive for the block even when another thread replaces it.
    const auto clip = std::atomic_load (&playbackClip);
    const bool isOneShot = clip != nullptr && clip->isOneShot;
    const bool isLoop = clip != nullptr && clip->isLoop;
    const bool repeats = isOneShot && mode != noRepeatMode;

    // Transport edges: a host stop pauses the preview, a host start restarts it.
    if (sync && host.available)
    {
        if (wasPlaying && ! host.isPlaying)
        {
            state.playing = false;
            state.waiting = false;
        }
        else if (host.isPlaying && ! wasPlaying && state.active)
        {
            if (repeats)
            {
                state.nextStartBeat = nextGridBeat (host.ppq, mode);
                state.waiting = true;
                state.playing = false;
            }
            else
            {
                state.position = 0.0;
                state.waiting = false;
                state.playing = true;
            }
        }
    }

    // The loop's length in beats comes from the unstretched source and its catalogue tempo.
    double beatsLength = 0.0;
    {
        const auto source = std::atomic_load (&sourceClip);

        if (source != nullptr && source->sampleRate > 0.0)
            beatsLength = clipLength (source.get()) / source->sampleRate * source->bpm / 60.0;
    }

    const double length = clipLength (clip.get());

    // A loop follows the host's position in every block, so host loop jumps and relocations
    // keep it in phase.
    const bool phaseLocked = isLoop && ! isOneShot && state.active && sync
                             && host.isPlaying && host.ppqValid
                             && std::isfinite (host.bpm) && host.bpm > 0.0
                             && std::isfinite (beatsLength) && beatsLength > 0.0;

    if (phaseLocked)
    {
        double phase = std::fmod (host.ppq, beatsLength);

        if (phase < 0.0)
            phase += beatsLength;

        state.position = length * phase / beatsLength;
        state.waiting = false;
        state.playing = true;
    }

    const double outputRate = juce::jmax (outputSampleRate.load(), 1.0);
    const double beatsPerSample = host.bpm / (outputRate * 60.0);
    const double blockEndBeat = host.ppq + numSamples * beatsPerSample;
    int retriggerIndex = -1;
    int startIndex = -1;

    if (repeats && state.active && sync && host.isPlaying && host.bpm > 0.0)
    {
        double pointBeat = state.nextStartBeat;

        // A point more than a sample in the past was skipped by a jump forward.
        if (pointBeat < host.ppq - beatsPerSample)
            pointBeat = nextGridBeat (host.ppq, mode);

        state.nextStartBeat = pointBeat;
        state.waiting = true;

        if (pointBeat <= blockEndBeat)
        {
            retriggerIndex = sampleIndexInBlock ((pointBeat - host.ppq) / beatsPerSample, numSamples);
            state.nextStartBeat = pointBeat + gridLength (mode);
        }
    }
    else if (state.waiting && host.isPlaying && host.bpm > 0.0 && state.nextStartBeat <= blockEndBeat)
    {
        startIndex = sampleIndexInBlock ((state.nextStartBeat - host.ppq) / beatsPerSample, numSamples);
        state.position = 0.0;
        state.waiting = false;
        state.playing = true;
    }

    const auto render = [&]
    {
        if (! (state.playing || retriggerIndex >= 0) || length < 1.0)
            return;

        const int clipSamples = clip->audio.getNumSamples();
        const int clipChannels = clip->audio.getNumChannels();
        const int outputChannels = buffer.getNumChannels();
        const float* const* in = clip->audio.getArrayOfReadPointers();
        float* const* out = buffer.getArrayOfWritePointers();

        const double increment = phaseLocked ? length / beatsLength * host.bpm / (outputRate * 60.0)
                                             : clip->sampleRate / outputRate;
        double pos = state.position;

        // An absurd host tempo (around 1e304 BPM) overflows the increment to infinity, and the
        // position would then turn to NaN and index outside the clip: such a block stays silent.
        // From a finite position at or above 0 a finite increment always stays inside the clip,
        // as the end of the clip wraps or ends it.
        if (! std::isfinite (increment) || ! std::isfinite (pos) || pos < 0.0)
            return;

        bool playing = state.playing;
        const int firstSample = startIndex >= 0 ? startIndex : (playing ? 0 : retriggerIndex);
        const float gainStep = gainEnd - gainStart;
        const bool followsHost = sync && host.available;
        const bool freeRepeat = repeats && ! (followsHost && host.isPlaying);

        for (int j = firstSample; j < numSamples; ++j)
        {
            if (j == retriggerIndex)
            {
                // A hit restarts the clip even while the previous one still sounds.
                pos = 0.0;
                playing = true;
            }

            if (! playing)
                continue;

            if (std::trunc (pos) >= length)
            {
                if ((isLoop || freeRepeat) && state.active)
                {
                    pos = std::fmod (pos, length);
                }
                else
                {
                    // The clip has ended: a one-shot on the grid waits for its next point.
                    if (followsHost && repeats && state.active)
                        state.waiting = true;
                    else
                        state.active = false;

                    pos = length;
                    playing = false;
                    continue;
                }
            }

            const int i0 = (int) pos;
            int i1 = i0 + 1;

            if (i1 >= clipSamples)
                i1 = isLoop ? 0 : clipSamples - 1;

            const float frac = (float) (pos - (double) i0);
            const float gain = gainStart + gainStep * (float) (j + 1) / (float) numSamples;

            for (int k = 0; k < outputChannels; ++k)
            {
                const float* s = in[juce::jmin (k, clipChannels - 1)];
                out[k][j] += (s[i0] + (s[i1] - s[i0]) * frac) * gain;
            }

            pos += increment;
        }

        state.position = pos;
        state.playing = playing;
    };

    render();

    if (auto* hook = blockWriteBackHook.load())
        hook();

    if (playbackCommands.beginWriteBack (commandsAtStart))
    {
        playPosition = state.position;
        previewPlaying = state.playing;
        previewActive = state.active;
        waitingForStart = state.waiting;
        nextStartBeat = state.nextStartBeat;
        hostWasPlaying = state.hostWasPlaying;
        playbackCommands.endWriteBack();
    }
}

void TessunAudioProcessor::startPreview()
{
    // Under the render lock, like every command that sets the position: an installation reads
    // the position and maps it onto its clip, and must not overwrite one set in between.
    const juce::ScopedLock lock (renderLock);
    const auto clip = std::atomic_load (&playbackClip);

    if (clip == nullptr)
        return;

    const PlaybackCommandGate::Command command (playbackCommands);

    if (playPosition.load() >= clipLength (clip.get()))
        playPosition = 0.0;

    previewActive = true;

    if (tempoSync.load() && hostPositionAvailable.load() && hostIsPlaying.load())
    {
        const int mode = repeatMode.load();
        const bool startsAtOnce = clip->isLoop || (clip->isOneShot && mode == noRepeatMode);

        if (! startsAtOnce)
        {
            const double beat = hostPpqPosition.load();
            nextStartBeat = clip->isOneShot ? nextGridBeat (beat, mode) : std::ceil (beat + 0.0001);
            waitingForStart = true;
            previewPlaying = false;
            return;
        }
    }

    waitingForStart = false;
    previewPlaying = true;
}

void TessunAudioProcessor::seekPreview (double fraction)
{
    // The lock also keeps the clip whose length places the seek the one that plays (see startPreview).
    const juce::ScopedLock lock (renderLock);
    const auto clip = std::atomic_load (&playbackClip);

    if (clip == nullptr)
        return;

    // A position that is not a number would poison the audio thread's indexing.
    const double clamped = std::isnan (fraction) ? 0.0 : juce::jlimit (0.0, 1.0, fraction);
    const PlaybackCommandGate::Command command (playbackCommands);
    playPosition = clipLength (clip.get()) * clamped;
}

void TessunAudioProcessor::stopPreview()
{
    const juce::ScopedLock lock (renderLock);   // see startPreview
    const PlaybackCommandGate::Command command (playbackCommands);
    previewPlaying = false;
    previewActive = false;
    waitingForStart = false;
    playPosition = 0.0;
}

void TessunAudioProcessor::pausePreview()
{
    const PlaybackCommandGate::Command command (playbackCommands);
    previewPlaying = false;
    previewActive = false;
    waitingForStart = false;
}

void TessunAudioProcessor::clearPreview()
{
    const PlaybackCommandGate::Command command (playbackCommands);
    // Under the render lock, so that a rendering of the old clip cannot be installed after it.
    const juce::ScopedLock lock (renderLock);
    ++renderSerial;
    previewPlaying = false;
    previewActive = false;
    waitingForStart = false;
    playPosition = 0.0;
    std::atomic_store (&sourceClip, std::shared_ptr<PreviewClip>());
    std::atomic_store (&playbackClip, std::shared_ptr<PreviewClip>());
    renderedBpm = 0.0;
}

double TessunAudioProcessor::getPreviewProgress() const
{
    const auto clip = std::atomic_load (&playbackClip);
    const double length = clipLength (clip.get());

    if (length <= 0.0)
        return 0.0;

    return juce::jlimit (0.0, 1.0, playPosition.load() / length);
}

void TessunAudioProcessor::setRepeatMode (int mode)
{
    repeatMode = mode;

    if (mode == noRepeatMode)
    {
        // A pending grid start is dropped; a hit that sounds plays to its end.
        const PlaybackCommandGate::Command command (playbackCommands);
        waitingForStart = false;

        if (! previewPlaying.load())
            previewActive = false;

        return;
    }

    const juce::ScopedLock lock (renderLock);   // see startPreview
    const auto clip = std::atomic_load (&playbackClip);

    if (clip != nullptr && clip->isOneShot && previewActive.load() && tempoSync.load()
        && hostIsPlaying.load())
    {
        const PlaybackCommandGate::Command command (playbackCommands);
        nextStartBeat = nextGridBeat (hostPpqPosition.load(), mode);
        playPosition = 0.0;
        previewPlaying = false;
        waitingForStart = true;
    }
}

void TessunAudioProcessor::setTempoSync (bool on)
{
    const PlaybackCommandGate::Command command (playbackCommands);
    tempoSync = on;
    waitingForStart = false;
}

void TessunAudioProcessor::setPreviewGain (float volume)
{
    if (std::isfinite (volume))
        previewGain = juce::jlimit (0.0f, 1.0f, volume);
}

HostTransport TessunAudioProcessor::getHostTransport() const
{
    HostTransport transport;
    transport.bpm = hostBpm.load();
    transport.ppqPosition = hostPpqPosition.load();
    transport.isPlaying = hostIsPlaying.load();
    transport.positionAvailable = hostPositionAvailable.load();
    return transport;
}

} // namespace talvoren

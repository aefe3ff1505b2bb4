#include "TessunAudioProcessor.h"

#include "ClipAllocation.h"
#include "Mp3Decoding.h"
#include "PreviewFormats.h"

#include <cmath>

namespace talvoren
{

namespace
{
    using PreviewClip = TessunAudioProcessor::PreviewClip;

    // Decoded samples are kept as floats and bounded to 128 MiB.
    constexpr juce::int64 maxSampleBytes = 134217728;

    /** Reads the file with the first of the registered formats that accepts it, unless its
        header says it is longer than maxSeconds. */
    bool decodeWithFormats (const juce::MemoryBlock& fileData, PreviewClip& clip, double maxSeconds)
    {
        juce::AudioFormatManager formats;
        registerPreviewFormats (formats);

        auto stream = std::make_unique<juce::MemoryInputStream> (fileData, false);
        const auto start = stream->getPosition();
        std::unique_ptr<juce::AudioFormatReader> reader;

        for (int i = 0; i < formats.getNumKnownFormats() && reader == nullptr; ++i)
        {
            reader.reset (formats.getKnownFormat (i)->createReaderFor (stream.get(), false));

            if (reader != nullptr)
                stream.release();   // the reader owns it now
            else
                stream->setPosition (start);
        }

        if (reader == nullptr)
            return false;

        const auto length = reader->lengthInSamples;
        const auto channels = (int) reader->numChannels;

        if (length <= 0 || (channels != 1 && channels != 2) || length > maxSampleBytes / (channels * 4)
            || (double) length > maxSeconds * reader->sampleRate)
            return false;

        clip.sampleRate = reader->sampleRate;
        allocateClipAudio (clip.audio, juce::jmax (1, channels), (int) length);
        return reader->read (&clip.audio, 0, (int) length, 0, true, true);
    }
}

TessunAudioProcessor::PreparedPreview TessunAudioProcessor::preparePreview (const juce::MemoryBlock& fileData,
                                                                            double bpm, bool isLoop,
                                                                            bool isOneShot, double syncBpm,
                                                                            int semitones,
                                                                            const RenderCancelled& cancelled,
                                                                            double maxSeconds)
{
    std::shared_ptr<PreviewClip> source;

    // A decode that cannot have its memory, or that a decoder fails on in any other way, is a
    // preview that could not be prepared: nothing may leave the preview job's thread.
    try
    {
        source = std::make_shared<PreviewClip>();

        // MP3 data is decoded as MP3 only; a file that fails there is not tried as anything else.
        if (looksLikeMp3 (fileData))
        {
            auto decoded = decodeMp3 (fileData, maxSeconds);

            if (! decoded.has_value())
                return {};

            source->audio = std::move (decoded->audio);
            source->sampleRate = decoded->sampleRate;
        }
        else if (! decodeWithFormats (fileData, *source, maxSeconds))
        {
            return {};
        }
    }
    catch (...)
    {
        return {};
    }

    source->bpm = bpm;
    source->isLoop = isLoop;
    source->isOneShot = isOneShot;

    // Rendered at the pitch already, so that a preview installed while a pitch is set never
    // plays its first blocks unshifted.
    const int pitch = juce::jlimit (-12, 12, semitones);
    auto playback = renderClip (source, syncBpm, pitch, cancelled);

    if (playback == nullptr)
        return {};

    PreparedPreview prepared;
    prepared.source = source;
    prepared.playback = std::move (playback);
    prepared.renderedBpm = isLoop ? syncBpm : 0.0;
    prepared.renderedPitch = pitch;
    return prepared;
}

bool TessunAudioProcessor::setPreview (PreparedPreview prepared)
{
    const juce::ScopedLock lock (renderLock);

    if (prepared.source == nullptr || prepared.playback == nullptr)
        return false;

    const PlaybackCommandGate::Command command (playbackCommands);
    previewPlaying = false;
    previewActive = false;
    waitingForStart = false;
    playPosition = 0.0;

    std::atomic_store (&sourceClip, std::move (prepared.source));
    std::atomic_store (&playbackClip, std::move (prepared.playback));

    renderedBpm = prepared.renderedBpm;
    renderedPitch = prepared.renderedPitch;
    wantedBpm = prepared.renderedBpm;
    wantedPitch = prepared.renderedPitch;
    ++renderSerial;   // a render still under way belongs to the clip this one replaces

    // A pitch or a host tempo that has moved since the preparation is applied by the render
    // thread; until then this rendering plays.
    postRenderLocked (hostBpm);
    return true;
}

std::atomic<void (*)()> TessunAudioProcessor::renderCommitHook { nullptr };

bool TessunAudioProcessor::renderPreview (double hostTempo)
{
    const juce::ScopedLock lock (renderLock);
    return postRenderLocked (hostTempo);
}

bool TessunAudioProcessor::postRenderLocked (double hostTempo)
{
    const auto source = std::atomic_load (&sourceClip);

    if (source == nullptr)
        return false;

    const double targetBpm = (tempoSync && source->isLoop) ? hostTempo : 0.0;
    const int semitones = requestedPitch;

    // Compared with the newest request rather than with what plays: a tempo ramp moves the
    // wanted tempo step by step, while the rendering that plays lags behind it.
    if (std::abs (wantedBpm - targetBpm) < renderTempoStep && wantedPitch == semitones)
        return false;

    wantedBpm = targetBpm;
    wantedPitch = semitones;
    const auto serial = ++renderSerial;

    renderThread.post ([this, source, targetBpm, semitones, serial]
    {
        renderOnRenderThread (source, targetBpm, semitones, serial);
    });

    return true;
}

void TessunAudioProcessor::renderOnRenderThread (std::shared_ptr<PreviewClip> source, double targetBpm,
                                                 int semitones, juce::int64 serial)
{
    const auto isStale = [&]
    {
        return serial != renderSerial || std::atomic_load (&sourceClip) != source;
    };

    {
        const juce::ScopedLock lock (renderLock);

        if (isStale())
            return;

        // A request that came back to what plays (a tempo ramp that returned) needs no render;
        // later requests are then measured from what plays again.
        if (std::abs (renderedBpm - targetBpm) < renderTempoStep && renderedPitch == semitones)
        {
            wantedBpm = renderedBpm;
            wantedPitch = renderedPitch;
            return;
        }
    }

    // A newer request or the processor's end gives the render up between the engine's blocks.
    const auto cancelled = [this, serial]
    {
        return renderThread.isStopping() || serial != renderSerial.load();
    };

    auto clip = renderClip (source, targetBpm, semitones, cancelled);

    if (clip == nullptr)
    {
        // Given up, or its memory could not be had: what plays goes on, and a later request for
        // the same tempo and pitch is measured from it again, so that it may try once more.
        const juce::ScopedLock lock (renderLock);

        if (! isStale())
        {
            wantedBpm = renderedBpm;
            wantedPitch = renderedPitch;
        }

        return;
    }

    if (auto* hook = renderCommitHook.load())
        hook();

    const juce::ScopedLock lock (renderLock);

    if (isStale())
        return;

    const PlaybackCommandGate::Command command (playbackCommands);
    const double progress = getPreviewProgress();
    const auto newLength = clip->audio.getNumSamples();
    std::atomic_store (&playbackClip, std::move (clip));
    playPosition = newLength * progress;
    renderedBpm = targetBpm;
    renderedPitch = semitones;
}

void TessunAudioProcessor::requestPreviewPitch (int semitones)
{
    const juce::ScopedLock lock (renderLock);
    requestedPitch = juce::jlimit (-12, 12, semitones);
    postRenderLocked (hostBpm);
}

} // namespace talvoren

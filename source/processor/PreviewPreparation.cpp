#include "TessunAudioProcessor.h"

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

    /** Reads the file with the first of the registered formats that accepts it. */
    bool decodeWithFormats (const juce::MemoryBlock& fileData, PreviewClip& clip)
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

        if (length <= 0 || (channels != 1 && channels != 2) || length > maxSampleBytes / (channels * 4))
            return false;

        clip.sampleRate = reader->sampleRate;
        clip.audio.setSize (juce::jmax (1, channels), (int) length);
        return reader->read (&clip.audio, 0, (int) length, 0, true, true);
    }
}

TessunAudioProcessor::PreparedPreview TessunAudioProcessor::preparePreview (const juce::MemoryBlock& fileData,
                                                                            double bpm, bool isLoop,
                                                                            bool isOneShot, double syncBpm)
{
    auto source = std::make_shared<PreviewClip>();

    // MP3 data is decoded as MP3 only; a file that fails there is not tried as anything else.
    if (looksLikeMp3 (fileData))
    {
        auto decoded = decodeMp3 (fileData);

        if (! decoded.has_value())
            return {};

        source->audio = std::move (decoded->audio);
        source->sampleRate = decoded->sampleRate;
    }
    else if (! decodeWithFormats (fileData, *source))
    {
        return {};
    }

    source->bpm = bpm;
    source->isLoop = isLoop;
    source->isOneShot = isOneShot;

    PreparedPreview prepared;
    prepared.source = source;
    prepared.playback = renderClip (source, syncBpm, 0);
    prepared.renderedBpm = isLoop ? syncBpm : 0.0;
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
    renderedPitch = 0;

    // Applies a pitch other than 0, or a host tempo that has moved since the preparation,
    // before the clip is started.
    renderPreview (hostBpm);
    return true;
}

std::atomic<void (*)()> TessunAudioProcessor::renderCommitHook { nullptr };

bool TessunAudioProcessor::renderPreview (double hostTempo)
{
    const juce::ScopedLock lock (renderLock);

    const auto source = std::atomic_load (&sourceClip);

    if (source == nullptr)
        return false;

    const double targetBpm = (tempoSync && source->isLoop) ? hostTempo : 0.0;
    const int semitones = requestedPitch;

    if (std::abs (renderedBpm - targetBpm) < renderTempoStep && renderedPitch == semitones)
        return false;

    auto clip = renderClip (source, targetBpm, semitones);

    if (auto* hook = renderCommitHook.load())
        hook();

    // A newer pitch request or another preview makes this rendering stale.
    if (requestedPitch != semitones || std::atomic_load (&sourceClip) != source)
        return false;

    const PlaybackCommandGate::Command command (playbackCommands);
    const double progress = getPreviewProgress();
    const auto newLength = clip->audio.getNumSamples();
    std::atomic_store (&playbackClip, std::move (clip));
    playPosition = newLength * progress;
    renderedBpm = targetBpm;
    renderedPitch = semitones;
    return true;
}

void TessunAudioProcessor::requestPreviewPitch (int semitones)
{
    requestedPitch = juce::jlimit (-12, 12, semitones);

    // One job at a time: a job already queued or running picks up the newest request.
    if (renderJobPending.exchange (true))
        return;

    renderPool.addJob ([this]
    {
        int pitch = requestedPitch;
        renderPreview (hostBpm);
        renderJobPending = false;

        bool expected = false;

        while (requestedPitch != pitch && renderJobPending.compare_exchange_strong (expected, true))
        {
            pitch = requestedPitch;
            renderPreview (hostBpm);
            renderJobPending = false;
            expected = false;
        }
    });
}

} // namespace talvoren

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <limits>
#include <memory>

#include "ClipStretcher.h"
#include "HostTransport.h"
#include "PlaybackCommandGate.h"
#include "jobs/ModuleJobs.h"
#include "jobs/LatestJobThread.h"

namespace talvoren
{

class TessunAudioProcessorEditor;

/** The processor a host creates for each instance: one stereo output that carries nothing but
    the catalogue preview, MIDI accepted and ignored, and the preview volume as its only saved
    setting. All state shared with the audio thread is atomic; the two clips are shared pointers
    that are only ever loaded and stored atomically. */
class TessunAudioProcessor : public juce::AudioProcessor
{
public:
    /** Decoded preview audio. Never modified once handed to the processor, only replaced. */
    struct PreviewClip
    {
        juce::AudioBuffer<float> audio;
        double sampleRate = 44100.0;
        double bpm = 0.0;        // the sound's catalogue tempo, 0 when unknown
        bool isLoop = false;
        bool isOneShot = false;
    };

    /** A decoded source and the clip to play first; both empty when preparation failed. */
    struct PreparedPreview
    {
        std::shared_ptr<PreviewClip> source;
        std::shared_ptr<PreviewClip> playback;
        double renderedBpm = 0.0;
        int renderedPitch = 0;
    };

    TessunAudioProcessor();
    ~TessunAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Preview playback (message thread unless noted).
    void startPreview();
    void seekPreview (double fraction);
    void stopPreview();
    void pausePreview();
    void clearPreview();
    double getPreviewProgress() const;   // any thread
    void setRepeatMode (int mode);
    void setTempoSync (bool on);
    void setPreviewGain (float volume);  // message thread and host state reader
    HostTransport getHostTransport() const;

    bool isPreviewPlaying() const noexcept      { return previewPlaying.load(); }
    bool isWaitingForStart() const noexcept     { return waitingForStart.load(); }
    float getPreviewGain() const noexcept       { return previewGain.load(); }
    bool isTempoSyncOn() const noexcept         { return tempoSync.load(); }
    int getRepeatMode() const noexcept          { return repeatMode.load(); }

    // Preview preparation and rendering. preparePreview and renderClip run on any thread and
    // touch no processor state; they give up, with an empty result, once `cancelled` says so.
    // They never throw: a clip whose memory cannot be had, or that the decoders or the stretch
    // engine fail on in any other way, is an empty result too. A preview longer than maxSeconds
    // is not prepared, and told from its header, before it is decoded.
    static constexpr double anyLength = std::numeric_limits<double>::infinity();
    static PreparedPreview preparePreview (const juce::MemoryBlock& fileData, double bpm, bool isLoop,
                                           bool isOneShot, double syncBpm, int semitones = 0,
                                           const RenderCancelled& cancelled = {},
                                           double maxSeconds = anyLength);
    static std::shared_ptr<PreviewClip> renderClip (const std::shared_ptr<PreviewClip>& source,
                                                    double targetBpm, int semitones,
                                                    const RenderCancelled& cancelled = {});

    /** Installs a prepared preview, stopped, and asks for a render when the host tempo or the
        pitch has moved since its preparation. */
    bool setPreview (PreparedPreview prepared);

    /** Asks the render thread for the installed preview at this tempo and the requested pitch,
        unless that is what plays or has already been asked for; returns at once, true when it
        asked. The clip that plays keeps playing until the new rendering replaces it. */
    bool renderPreview (double hostTempo);

    void requestPreviewPitch (int semitones);

    /** A tempo change smaller than 0.1 BPM keeps the current rendering. The margin lets a change
        of exactly 0.1 BPM count as one, which binary rounding of the two tempi would otherwise
        turn into slightly less (120.0 -> 120.1 is 0.0999999 in doubles). */
    static constexpr double renderTempoStep = 0.1 - 1.0e-9;

private:
    // First, so that it goes last, once everything else has stopped: see ModuleJobsGuard.
    ModuleJobsGuard moduleJobs;
    std::atomic<double> hostBpm { 120.0 };
    std::atomic<double> hostPpqPosition { 0.0 };
    std::atomic<bool> hostIsPlaying { false };
    std::atomic<bool> hostPositionAvailable { false };
    std::atomic<bool> hostWasPlaying { false };
    std::atomic<double> outputSampleRate { 44100.0 };
    std::atomic<double> playPosition { 0.0 };
    std::atomic<float> previewGain { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainSmoother { 1.0f };
    std::atomic<bool> previewPlaying { false };
    std::atomic<bool> previewActive { false };
    std::atomic<bool> waitingForStart { false };
    std::atomic<double> nextStartBeat { 0.0 };
    std::atomic<bool> tempoSync { true };
    std::atomic<int> repeatMode { 0 };
    PlaybackCommandGate playbackCommands;   // every change of the playback state outside the callback
    std::atomic<double> renderedBpm { 0.0 };
    std::atomic<int> requestedPitch { 0 };
    std::atomic<int> renderedPitch { 0 };
    std::shared_ptr<PreviewClip> sourceClip;
    std::shared_ptr<PreviewClip> playbackClip;

    // Held only for short bookkeeping, never during a render: the installation of a preview or a
    // rendering, the clearing of both clips, the commands that set the position (an installation
    // maps the position it read onto the new clip, and must not overwrite one set meanwhile) and
    // the request state below.
    juce::CriticalSection renderLock;
    double wantedBpm = 0.0;          // the newest request's tempo and pitch, or what plays
    int wantedPitch = 0;
    std::atomic<juce::int64> renderSerial { 0 };   // moves on with every request, installation and
                                                   // clearing; read without the lock to give up a render
    LatestJobThread renderThread;

    bool postRenderLocked (double hostTempo);
    void renderOnRenderThread (std::shared_ptr<PreviewClip> source, double targetBpm, int semitones,
                               juce::int64 serial);

    // Tests only: when set, the render thread calls it between a rendering and its commit test,
    // without the render lock, so that a test can act while a render is known to be under way.
    static std::atomic<void (*)()> renderCommitHook;

    // Tests only: when set, the audio callback calls it after it has read and played the block's
    // playback state and before it writes that state back, so that a test can make a command
    // while a block is under way.
    static std::atomic<void (*)()> blockWriteBackHook;

    friend class TessunAudioProcessorEditor;        // the window reads and resets the preview state
    friend struct TessunAudioProcessorTestAccess;   // lets tests read the playback state
    friend struct PreviewRenderTestAccess;          // lets tests follow renders and the render thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessunAudioProcessor)
};

} // namespace talvoren

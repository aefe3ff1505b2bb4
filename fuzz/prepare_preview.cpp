// preparePreview and renderClip on any bytes. The first four bytes choose the sound's flags,
// its tempo, the host tempo and a pitch; the rest is the downloaded file.
//
// Decoding is always fuzzed. Stretching and pitch rendering are fuzzed on clips of at most
// maxRenderFrames frames: a valid header may announce up to 128 MiB of samples, and rendering
// that much is slow by design, not a fault.
#include "FuzzTarget.h"

#include <array>
#include <cstdint>
#include <cstdlib>

#include "processor/TessunAudioProcessor.h"

namespace
{
using Processor = talvoren::TessunAudioProcessor;

constexpr int maxRenderFrames = 32768;
constexpr std::array<double, 8> soundTempos { 0.0, 60.0, 90.0, 120.0, 128.0, 140.0, 174.0, -120.0 };
constexpr std::array<double, 8> hostTempos { 0.0, 60.0, 100.0, 120.0, 120.05, 150.0, 240.0, 20.0 };

void require (bool condition)
{
    if (! condition)
        std::abort();
}

bool isEmpty (const Processor::PreparedPreview& prepared)
{
    return prepared.source == nullptr && prepared.playback == nullptr && prepared.renderedBpm == 0.0;
}

void checkClip (const Processor::PreviewClip& clip)
{
    require (clip.audio.getNumChannels() >= 1 && clip.audio.getNumChannels() <= 2);
    require (clip.audio.getNumSamples() >= 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;

    const bool isLoop = (data[0] & 1) != 0;
    const bool isOneShot = (data[0] & 2) != 0;
    const double bpm = soundTempos[data[1] % soundTempos.size()];
    const double syncBpm = hostTempos[data[2] % hostTempos.size()];
    const int semitones = (int) (data[3] % 25) - 12;
    const juce::MemoryBlock file (data + 4, size - 4);

    // Decoding alone: without a sync tempo the playback clip is the source itself.
    const auto decoded = Processor::preparePreview (file, bpm, isLoop, isOneShot, 0.0);
    if (decoded.source == nullptr)
    {
        require (isEmpty (decoded));
        return 0;
    }

    require (decoded.playback == decoded.source && decoded.renderedBpm == 0.0);
    checkClip (*decoded.source);
    require (decoded.source->bpm == bpm && decoded.source->isLoop == isLoop && decoded.source->isOneShot == isOneShot);

    const auto frames = decoded.source->audio.getNumSamples();
    if (frames > maxRenderFrames)
        return 0;

    // With a sync tempo: a loop is stretched (or kept when it cannot be) and carries the tempo.
    const auto synced = Processor::preparePreview (file, bpm, isLoop, isOneShot, syncBpm);
    require (synced.source != nullptr && synced.playback != nullptr);
    checkClip (*synced.playback);
    require (synced.renderedBpm == (isLoop ? syncBpm : 0.0));
    require (synced.playback->audio.getNumChannels() == synced.source->audio.getNumChannels());

    // A pitch rendering keeps the length and the channel count, or falls back to the source.
    const auto pitched = Processor::renderClip (decoded.source, 0.0, semitones);
    require (pitched != nullptr);
    checkClip (*pitched);
    require (pitched->audio.getNumSamples() == frames);
    require (pitched->audio.getNumChannels() == decoded.source->audio.getNumChannels());
    if (semitones == 0)
        require (pitched == decoded.source);

    return 0;
}

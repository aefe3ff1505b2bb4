#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <limits>
#include <optional>

namespace talvoren
{

/** A whole decoded file: one or two channels of float samples at the stream's own rate. */
struct DecodedAudio
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
};

/** True when the data starts like an MP3 file: an ID3v2 tag, or an MPEG Layer III frame header
    with a valid version and sample-rate index. Only the first three bytes are looked at. */
bool looksLikeMp3 (const juce::MemoryBlock& data);

/** Decodes a whole MP3 file held in memory, or gives nothing: for data that does not look like
    MP3 or does not decode, for more than two channels, no samples, more than 128 MiB of float
    samples, or more than maxSeconds (told from a scan of the frames, before any is decoded).
    Keeps no state between calls. Throws std::bad_alloc when the samples' memory cannot be had. */
std::optional<DecodedAudio> decodeMp3 (const juce::MemoryBlock& data,
                                       double maxSeconds = std::numeric_limits<double>::infinity());

} // namespace talvoren

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <limits>

namespace talvoren
{

/** Sizes the buffer of a whole decoded or rendered clip, its samples left as they come. Throws
    std::bad_alloc when the memory cannot be had, as JUCE's buffers do: without overcommit
    (Windows), in a host that holds large sample libraries, a clip of up to 128 MiB may not fit.
    Its callers turn that into a clip that is not there. Never on the audio thread. */
void allocateClipAudio (juce::AudioBuffer<float>& audio, int numChannels, int numFrames);

/** What allocateClipAudio does before it allocates, for a decoder that grows buffers of its own
    to this many bytes: throws std::bad_alloc beyond the test limit below. */
void checkClipAllocation (size_t bytes);

/** Tests only: a clip buffer of more bytes than this fails in allocateClipAudio as it would
    where the memory has run out, so that a test can make a decode or a render fail without
    exhausting the machine. */
inline std::atomic<size_t> clipAllocationLimitForTesting { std::numeric_limits<size_t>::max() };

} // namespace talvoren

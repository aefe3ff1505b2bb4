/*
 * Checks a clip buffer's byte count against the test limit, then sizes the buffer.
 */
#include "ClipAllocation.h"

#include <new>

namespace talvoren
{

void checkClipAllocation (size_t bytes)
{
    if (bytes > clipAllocationLimitForTesting.load (std::memory_order_relaxed))
        throw std::bad_alloc();
}

void allocateClipAudio (juce::AudioBuffer<float>& audio, int numChannels, int numFrames)
{
    // Negative counts become zero before the size_t product, so it cannot go negative.
    checkClipAllocation ((size_t) juce::jmax (0, numChannels) * (size_t) juce::jmax (0, numFrames) * sizeof (float));
    audio.setSize (numChannels, numFrames);
}

} // namespace talvoren

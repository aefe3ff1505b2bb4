// The MP3 test and decoder on any bytes: the decoder may only accept what the test accepts, and
// what it gives back is one or two channels of samples at a real rate.
#include "FuzzTarget.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "processor/Mp3Decoding.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const juce::MemoryBlock block (data, size);

    const bool looksLikeMp3 = talvoren::looksLikeMp3 (block);
    const auto decoded = talvoren::decodeMp3 (block);

    if (! decoded.has_value())
        return 0;

    const auto& audio = decoded->audio;
    if (! looksLikeMp3 || size < 4
        || audio.getNumChannels() < 1 || audio.getNumChannels() > 2 || audio.getNumSamples() < 1
        || ! (decoded->sampleRate > 0.0))
        std::abort();

    // Touch every sample so that a buffer sized wrongly shows up under AddressSanitizer.
    volatile float sum = 0.0f;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum = sum + audio.getSample (channel, i);

    return 0;
}

// Hosts hand setStateInformation whatever their project file holds. Any block must leave the
// processor with a finite preview volume between 0 and 1, and a valid block must round-trip.
#include "FuzzTarget.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "processor/TessunAudioProcessor.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // One processor for the whole run: building one per input would mostly measure thread start-up.
    static auto processor = std::make_unique<talvoren::TessunAudioProcessor>();

    processor->setPreviewGain (0.5f);
    processor->setStateInformation (data, (int) size);

    const auto gain = processor->getPreviewGain();
    if (! std::isfinite (gain) || gain < 0.0f || gain > 1.0f)
        std::abort();

    // Whatever was restored is written back and restored again (as text, so to within rounding).
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    processor->setPreviewGain (0.5f);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    if (std::abs (processor->getPreviewGain() - gain) > 1.0e-6f)
        std::abort();

    return 0;
}

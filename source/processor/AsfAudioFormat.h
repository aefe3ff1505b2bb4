#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#if ! JUCE_WINDOWS

namespace talvoren
{

/** Reads Windows Media audio (ASF/WMA) where the platform's own reader is not available. The
    whole stream is decoded when the reader is made, so the reader serves any range at once.
    Data that does not start with an ASF header is refused. Reading only. */
class AsfAudioFormat : public juce::AudioFormat
{
public:
    AsfAudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    bool isCompressed() override;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override;
    using juce::AudioFormat::createWriterFor;
};

} // namespace talvoren

#endif

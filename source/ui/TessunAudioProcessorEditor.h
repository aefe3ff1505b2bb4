#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace talvoren
{

class TessunAudioProcessor;

/** The plug-in window. */
class TessunAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit TessunAudioProcessorEditor (TessunAudioProcessor&);
    ~TessunAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    TessunAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessunAudioProcessorEditor)
};

} // namespace talvoren

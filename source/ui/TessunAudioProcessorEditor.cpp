#include "TessunAudioProcessorEditor.h"

#include "processor/TessunAudioProcessor.h"

namespace talvoren
{

TessunAudioProcessorEditor::TessunAudioProcessorEditor (TessunAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setResizable (true, true);
    setResizeLimits (560, 620, 1400, 1000);
    setSize (980, 720);
}

TessunAudioProcessorEditor::~TessunAudioProcessorEditor() = default;

void TessunAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1e27));
}

} // namespace talvoren

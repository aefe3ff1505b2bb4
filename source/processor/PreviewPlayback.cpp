#include "TessunAudioProcessor.h"

namespace talvoren
{

void TessunAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (! buffer.hasBeenCleared())
        buffer.clear();
}

void TessunAudioProcessor::setPreviewGain (float volume)
{
    if (std::isfinite (volume))
        previewGain = juce::jlimit (0.0f, 1.0f, volume);
}

} // namespace talvoren

namespace talvoren
{

HostTransport TessunAudioProcessor::getHostTransport() const
{
    HostTransport transport;
    transport.bpm = hostBpm.load();
    transport.ppqPosition = hostPpqPosition.load();
    transport.isPlaying = hostIsPlaying.load();
    transport.positionAvailable = hostPositionAvailable.load();
    return transport;
}

} // namespace talvoren

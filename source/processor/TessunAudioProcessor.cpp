#include "TessunAudioProcessor.h"
#include "StateBlock.h"

#include "ui/TessunAudioProcessorEditor.h"

#include <cmath>
#include <limits>

namespace talvoren
{

namespace
{
    const char* const stateTag = "TalvorenSoundsTessun";
    const char* const volumeAttribute = "previewVolume";

    juce::AudioChannelSet stereoOutputSet()
    {
        return juce::AudioChannelSet::channelSetWithChannels ({ juce::AudioChannelSet::left,
                                                                juce::AudioChannelSet::right });
    }
}

TessunAudioProcessor::TessunAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", stereoOutputSet(), true))
{
}

TessunAudioProcessor::~TessunAudioProcessor()
{
    // A render in progress gives up at its next block of 4,096 frames, so this waits for a few
    // milliseconds at most. The members then go in reverse order: the render thread, the lock,
    // the playback clip, the source.
    renderThread.stop();
}

const juce::String TessunAudioProcessor::getName() const
{
    return "Talvoren Tessun";
}

void TessunAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // An infinite rate is no more usable than 0 or NaN.
    const double rate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 44100.0;
    outputSampleRate = rate;

    // The ramp's 20 ms in whole samples; an absurd finite rate must not overflow the count.
    const double rampSamples = std::floor (0.02 * rate);
    gainSmoother.reset ((int) juce::jmin (rampSamples, (double) std::numeric_limits<int>::max()));
    gainSmoother.setCurrentAndTargetValue (previewGain.load());
}

void TessunAudioProcessor::releaseResources()
{
    const PlaybackCommandGate::Command command (playbackCommands);
    previewPlaying = false;
}

double TessunAudioProcessor::getTailLengthSeconds() const   { return 0.0; }
bool TessunAudioProcessor::acceptsMidi() const              { return true; }
bool TessunAudioProcessor::producesMidi() const             { return false; }

juce::AudioProcessorEditor* TessunAudioProcessor::createEditor()
{
    return new TessunAudioProcessorEditor (*this);
}

bool TessunAudioProcessor::hasEditor() const                { return true; }
int TessunAudioProcessor::getNumPrograms()                  { return 1; }
int TessunAudioProcessor::getCurrentProgram()               { return 0; }
void TessunAudioProcessor::setCurrentProgram (int)          {}
// The VST3 client lists the one program under "Factory Presets", where a program needs a name.
const juce::String TessunAudioProcessor::getProgramName (int) { return "Default"; }
void TessunAudioProcessor::changeProgramName (int, const juce::String&) {}

void TessunAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement state (stateTag);
    state.setAttribute (volumeAttribute, (double) previewGain.load());
    copyXmlToBinary (state, destData);
}

void TessunAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // JUCE's XML parser overruns text with broken UTF-8, so such a block is never parsed.
    if (! hasReadableXmlText (data, sizeInBytes))
        return;

    const auto state = getXmlFromBinary (data, sizeInBytes);

    if (state != nullptr && state->hasTagName (stateTag))
        setPreviewGain ((float) state->getDoubleAttribute (volumeAttribute, 1.0));
}

bool TessunAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == stereoOutputSet()
        && layouts.getMainInputChannelSet().isDisabled();
}

} // namespace talvoren

// The entry point JUCE's plug-in client calls when the host creates an instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new talvoren::TessunAudioProcessor();
}

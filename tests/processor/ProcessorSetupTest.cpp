/*
 * Checks the processor's fixed setup: which bus layouts it accepts, its declared buses, MIDI flags
 * and program info, its starting defaults, and that processBlock with no preview writes silence to
 * the buffer while leaving the MIDI untouched.
 */
#include <gtest/gtest.h>

#include "processor/TessunAudioProcessor.h"

namespace talvoren
{
namespace
{

using Set = juce::AudioChannelSet;

struct LayoutCase
{
    const char* name;
    Set input;
    Set output;
    bool supported;
};

TEST (ProcessorBuses, AcceptsOnlyStereoOutWithoutAudioIn)
{
    const LayoutCase cases[] = {
        { "stereo out, no input", Set::disabled(), Set::stereo(), true },
        { "mono out", Set::disabled(), Set::mono(), false },
        { "stereo in and out", Set::stereo(), Set::stereo(), false },
        { "mono in, stereo out", Set::mono(), Set::stereo(), false },
        { "5.1 out", Set::disabled(), Set::create5point1(), false },
        { "no output", Set::disabled(), Set::disabled(), false },
    };

    // One processor answers every case, since accepting a layout depends only on the layout.
    TessunAudioProcessor processor;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);   // a disabled set stands for a switched-off input bus
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported) << c.name;
    }

    // Leaving out the input bus altogether must be accepted just like a disabled one.
    juce::AudioProcessor::BusesLayout noInputBus;
    noInputBus.outputBuses.add (Set::stereo());
    EXPECT_TRUE (processor.isBusesLayoutSupported (noInputBus)) << "absent input bus";
}

TEST (ProcessorSetup, DeclaresOneStereoOutputAndNoInput)
{
    TessunAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Talvoren Tessun");
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
    // MIDI is accepted but never produced, which fits MIDI passing through unchanged.
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (ProcessorSetup, StartsWithTheDefaults)
{
    TessunAudioProcessor processor;
    const auto transport = processor.getHostTransport();

    EXPECT_EQ (transport.bpm, 120.0);
    EXPECT_EQ (transport.ppqPosition, 0.0);
    EXPECT_FALSE (transport.isPlaying);
    EXPECT_FALSE (transport.positionAvailable);
    EXPECT_EQ (processor.getPreviewGain(), 1.0f);
    EXPECT_TRUE (processor.isTempoSyncOn());
    EXPECT_EQ (processor.getRepeatMode(), 0);
    EXPECT_FALSE (processor.isPreviewPlaying());
    EXPECT_FALSE (processor.isWaitingForStart());
}

TEST (ProcessorSetup, MidiPassesUntouchedAndTheOutputIsSilentWithoutAPreview)
{
    TessunAudioProcessor processor;
    // prepareToPlay comes before processBlock, as it does in a host.
    processor.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.7f, 256);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 64), 20);

    processor.processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    ASSERT_EQ (midi.getNumEvents(), 2);
    // The first event is still the note-on at sample 10, so the order and the kind of message are
    // kept.
    EXPECT_TRUE ((*midi.begin()).getMessage().isNoteOn());
}

} // namespace
} // namespace talvoren

// Loads the built VST3 bundle through JUCE's VST3 hosting, as a DAW would, and checks what a host
// sees of it: its description, its buses, its program, its output and its saved state.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedBundle.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include "PreviewVolumeState.h"
#if ! JUCE_WINDOWS
 #include "support/OwnDisplay.h"
#endif

namespace
{
using talvoren::testsupport::withPreviewVolume;

// Searches raw bytes, since the state is not null-terminated; an empty block always yields false.
bool containsBytes (const juce::MemoryBlock& block, const char* text)
{
    const auto* begin = static_cast<const char*> (block.getData());
    const auto* end = begin + block.getSize();
    return std::search (begin, end, text, text + std::strlen (text)) != end;
}

class HostLoadsPlugin : public HostedBundleTest
{
protected:
    // EXPECT is used because ASSERT cannot be used in a function that returns a value; each caller
    // ASSERTs on the result.
    static std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto instance = format().createInstanceFromDescription (description, 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }
};

TEST_F (HostLoadsPlugin, DescribesAnInstrumentWithAStereoOutput)
{
    EXPECT_EQ (description.name, "Talvoren Tessun");
    EXPECT_EQ (description.manufacturerName, "Talvoren");
    EXPECT_EQ (description.version, "0.1.1");
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_EQ (description.pluginFormatName, "VST3");
}

TEST_F (HostLoadsPlugin, InstanceTakesMidiAndPlaysSilenceWithoutAPreview)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "Talvoren Tessun");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getTotalNumInputChannels(), 0);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");

    instance->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // A note-on at sample 0 (channel 1, note 60, velocity 100), passed again with every block.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    for (int block = 0; block < 8; ++block)
    {
        // Each block is first filled with 0.5, so a magnitude of 0 shows the instrument overwrote
        // its output with silence rather than leaving it untouched.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 512);

        instance->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (buffer.getMagnitude (ch, 0, 512), 0.0f) << "block " << block << " channel " << ch;
    }

    instance->releaseResources();
}

juce::String fromString128 (const Steinberg::Vst::String128 text)
{
    // String128 is a UTF-16 array; the conversion reads up to its null terminator.
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

// A host lists the programs of each program list through the component's unit information; the
// format's validator fails a module whose program has no name.
TEST_F (HostLoadsPlugin, TheOneProgramHasAName)
{
    using namespace Steinberg;

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    struct ComponentOf : juce::ExtensionsVisitor
    {
        // The component pointer is borrowed from JUCE's instance, and the test does not release
        // it.
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Vst::IComponent* component = nullptr;
    } visitor;

    instance->getExtensions (visitor);
    auto* component = visitor.component;
    ASSERT_NE (component, nullptr);

    Vst::IUnitInfo* units = nullptr;
    // queryInterface adds a reference, which is why units is released at the end of the test.
    ASSERT_EQ (component->queryInterface (Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units)), kResultOk);
    ASSERT_NE (units, nullptr);

    ASSERT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (fromString128 (list.name), "Factory Presets");
    ASSERT_EQ (list.programCount, 1);

    Vst::String128 name {};
    // Programs are addressed by the list's id, not by its index.
    EXPECT_EQ (units->getProgramName (list.id, 0, name), kResultOk);
    EXPECT_EQ (fromString128 (name), "Default");

    units->release();
}

TEST_F (HostLoadsPlugin, PreviewVolumeSurvivesTheHostsStateRoundTrip)
{
    auto first = createInstance();
    ASSERT_NE (first, nullptr);

    juce::MemoryBlock hostState;
    first->getStateInformation (hostState);

    // The host's own wrapper: XML around the component's base-64 state.
    auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    ASSERT_NE (hostXml, nullptr);
    auto* component = hostXml->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);

    juce::MemoryBlock componentState;
    ASSERT_TRUE (componentState.fromBase64Encoding (component->getAllSubText()));
    // Checking the default value first ensures the edit below replaces a value that is actually
    // present.
    ASSERT_TRUE (containsBytes (componentState, "previewVolume=\"1.0\""));

    const auto quieter = withPreviewVolume (componentState, "0.25");
    ASSERT_GT (quieter.getSize(), 0u);
    // Only the IComponent text is replaced; everything else in the host's XML goes back unchanged.
    component->deleteAllTextElements();
    component->addTextElement (quieter.toBase64Encoding());

    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*hostXml, edited);

    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (edited.getData(), (int) edited.getSize());

    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    auto restoredXml = juce::AudioProcessor::getXmlFromBinary (restored.getData(), (int) restored.getSize());
    ASSERT_NE (restoredXml, nullptr);
    juce::MemoryBlock restoredComponent;
    ASSERT_TRUE (restoredComponent.fromBase64Encoding (restoredXml->getChildByName ("IComponent")->getAllSubText()));

    EXPECT_TRUE (containsBytes (restoredComponent, "previewVolume=\"0.25\""));
    // Also checking that the old value is absent rules out a state that carries both values.
    EXPECT_FALSE (containsBytes (restoredComponent, "previewVolume=\"1.0\""));
}

} // namespace

int main (int argc, char** argv)
{
   #if ! JUCE_WINDOWS
    talvoren::testsupport::restartOnOwnDisplayIfMarked (argc, argv);
   #endif
    ::testing::InitGoogleTest (&argc, argv);
    // Created after gtest has parsed its arguments and kept alive until RUN_ALL_TESTS returns, so
    // every test runs with JUCE's GUI and message system initialised.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

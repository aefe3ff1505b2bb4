#pragma once

// The preview volume inside the state that a host keeps for an instance of the bundle.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

namespace talvoren::testsupport
{

/** Finds the processor's own state block (magic "VC2!") inside the component state that the host
    keeps, and replaces it with one that carries another volume. The VST2-style bank header in
    front of it records the block's size, so both size fields are rewritten too. Empty when there
    is no such block. */
inline juce::MemoryBlock withPreviewVolume (const juce::MemoryBlock& componentState, const juce::String& volume)
{
    const auto* bytes = static_cast<const char*> (componentState.getData());
    const auto size = (int) componentState.getSize();

    int blockStart = -1;
    for (int i = 0; i + 8 <= size; ++i)
        if (std::memcmp (bytes + i, "VC2!", 4) == 0) { blockStart = i; break; }

    if (blockStart < 160 + 16)
        return {};

    const auto oldBlockSize = (int) juce::ByteOrder::littleEndianInt (bytes + blockStart + 4) + 9;

    juce::MemoryBlock newBlock;
    juce::XmlElement xml ("TalvorenSoundsTessun");
    xml.setAttribute ("previewVolume", volume);
    juce::AudioProcessor::copyXmlToBinary (xml, newBlock);

    juce::MemoryBlock result;
    result.append (bytes, (size_t) blockStart);
    result.append (newBlock.getData(), newBlock.getSize());
    result.append (bytes + blockStart + oldBlockSize, (size_t) (size - blockStart - oldBlockSize));

    auto* bank = static_cast<char*> (result.getData()) + blockStart - 160;
    auto writeBigEndian = [] (char* at, juce::uint32 value)
    {
        const auto be = juce::ByteOrder::swapIfLittleEndian (value);
        std::memcpy (at, &be, 4);
    };
    writeBigEndian (bank + 4, (juce::uint32) (160 - 8 + newBlock.getSize()));
    writeBigEndian (bank + 156, (juce::uint32) newBlock.getSize());
    return result;
}

/** Gives the instance its own saved state back with another preview volume, as a host does when
    it loads a project; false when the state is not the host's XML around the component's. */
inline bool restorePreviewVolume (juce::AudioPluginInstance& instance, const juce::String& volume)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);

    auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = hostXml != nullptr ? hostXml->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock componentState;

    if (component == nullptr || ! componentState.fromBase64Encoding (component->getAllSubText()))
        return false;

    const auto edited = withPreviewVolume (componentState, volume);

    if (edited.isEmpty())
        return false;

    component->deleteAllTextElements();
    component->addTextElement (edited.toBase64Encoding());

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*hostXml, state);
    instance.setStateInformation (state.getData(), (int) state.getSize());
    return true;
}

} // namespace talvoren::testsupport

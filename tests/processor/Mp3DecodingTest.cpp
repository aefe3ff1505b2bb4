/*
 * Checks looksLikeMp3 against a table of short byte prefixes, each paired with the answer it must
 * give. It then checks that decodeMp3 turns an encoded sine back into audio with the stream's own
 * channel count, sample rate and length. It also checks that decodeMp3 returns an empty optional
 * for data it cannot decode.
 */
#include <gtest/gtest.h>

#include "processor/Mp3Decoding.h"
#include "processor/support/AudioFixtures.h"

namespace talvoren
{
namespace
{

// Builds a block one byte per value; each int is narrowed to char, so a value above 127 such as
// 0xFF is stored as its low byte.
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;

    for (const int v : values)
    {
        const auto b = (char) v;
        block.append (&b, 1);
    }

    return block;
}

TEST (Mp3Signature, RecognisesLayerThreeHeadersAndId3Tags)
{
    // Each row carries its own name, which is streamed into the failure message so that a failing
    // row is identified inside the single loop.
    const struct
    {
        const char* name;
        juce::MemoryBlock data;
        bool isMp3;
    } cases[] = {
        { "MPEG 1 Layer III", bytes ({ 0xFF, 0xFB, 0x90, 0x00 }), true },
        { "MPEG 2.5 Layer III", bytes ({ 0xFF, 0xE3, 0x18, 0x00 }), true },
        { "MPEG 2 Layer III", bytes ({ 0xFF, 0xF3, 0x40, 0x00 }), true },
        { "Layer II", bytes ({ 0xFF, 0xFD, 0x90, 0x00 }), false },
        { "AAC (ADTS)", bytes ({ 0xFF, 0xF1, 0x50, 0x80 }), false },
        { "reserved version", bytes ({ 0xFF, 0xEB, 0x90, 0x00 }), false },
        { "reserved sample rate", bytes ({ 0xFF, 0xFB, 0x0C, 0x00 }), false },
        { "ID3 tag", fixtures::textOf ("ID3\x04garbage"), true },
        { "ID3 alone is too short", fixtures::textOf ("ID3"), false },
        { "IDx", fixtures::textOf ("IDx\x04"), false },
        { "RIFF", fixtures::textOf ("RIFF\x10\0\0\0WAVE"), false },
        { "empty", {}, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (looksLikeMp3 (c.data), c.isMp3) << c.name;
}

TEST (Mp3Decoding, DecodesAtTheStreamsOwnRateAndChannels)
{
    const struct
    {
        int channels;
        int sampleRate;
    } cases[] = { { 1, 44100 }, { 2, 48000 }, { 2, 16000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels at " + juce::String (c.sampleRate));
        // Half a second at each rate, for example 44100 / 2 = 22050 samples; the decoded length
        // must equal it exactly, not just come close.
        const int length = c.sampleRate / 2;
        const auto decoded = decodeMp3 (fixtures::encodeMp3 (fixtures::sine (c.channels, length, 500.0, c.sampleRate),
                                                             c.sampleRate, 64));
        ASSERT_TRUE (decoded.has_value());
        EXPECT_EQ (decoded->audio.getNumChannels(), c.channels);
        EXPECT_EQ (decoded->sampleRate, (double) c.sampleRate);
        EXPECT_EQ (decoded->audio.getNumSamples(), length);
    }
}

TEST (Mp3Decoding, DataThatDoesNotDecodeGivesNothing)
{
    const auto good = fixtures::encodeMp3 (fixtures::sine (2, 22050, 500.0, 44100), 44100);
    // A good stream cut to its first three bytes: a start that is far too short to hold any audio.
    const juce::MemoryBlock header (good.getData(), 3);
    // An ID3 start followed by 4000 filler bytes passes the signature check, as the "ID3 tag" row
    // shows, yet holds no audio, so decoding must still fail.
    juce::MemoryBlock tagOnly = fixtures::textOf ("ID3\x04");
    tagOnly.append (juce::String::repeatedString ("x", 4000).toRawUTF8(), 4000);

    EXPECT_FALSE (decodeMp3 (header).has_value());
    EXPECT_FALSE (decodeMp3 (tagOnly).has_value());
    // WAV-like text must give nothing even though it is well-formed data of another kind.
    EXPECT_FALSE (decodeMp3 (fixtures::textOf ("RIFF....WAVEfmt ")).has_value());
}

} // namespace
} // namespace talvoren

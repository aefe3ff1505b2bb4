/*
 * Checks the static decoding step that turns an encoded file's bytes into a prepared preview. For
 * each tested format it must give the right channel count, rate and length, and the samples must
 * really be the encoded sine. It must also carry the given tempo and loop or one-shot kind, refuse
 * a file over a length limit read from its header, and give an empty result for data it cannot
 * use. Each test encodes a buffer with a fixture or a JUCE writer, passes the bytes to
 * preparePreview and inspects its source and playback clips; the last also shows setPreview
 * rejecting the empty result.
 */
#include <gtest/gtest.h>

#include "processor/TessunAudioProcessor.h"
#include "processor/support/AudioFixtures.h"
#include "processor/support/PreviewRenderAccess.h"

#include <functional>

namespace talvoren
{
namespace
{

using Processor = TessunAudioProcessor;
using render_test::measureFrequency;

// One format under test: a sine with these channels, rate and length is encoded by encode, and the
// decoded length may differ from length by up to lengthTolerance samples.
struct FormatCase
{
    const char* name;
    int channels;
    int sampleRate;
    int length;
    int lengthTolerance;   // Windows Media gives whole codec frames of 2,048, less its delay
    std::function<juce::MemoryBlock (const juce::AudioBuffer<float>&, int)> encode;
};

// Writes 16-bit data with the given JUCE format; quality is passed on to the fixture and set only
// for Ogg Vorbis.
juce::MemoryBlock withJuce (juce::AudioFormat&& format, const juce::AudioBuffer<float>& audio, int rate, int quality = 0)
{
    return fixtures::writeWith (format, audio, rate, 16, quality);
}

TEST (PreviewDecoding, EveryFormatGivesItsChannelsRateAndLength)
{
    // Each sine is half a second at its rate, such as 22050 samples at 44.1 kHz; the Windows Media
    // case expects 22528, eleven frames of 2,048.
    const FormatCase cases[] = {
        { "WAV stereo", 2, 44100, 22050, 0, [] (auto& a, int r) { return withJuce (juce::WavAudioFormat(), a, r); } },
        { "AIFF mono", 1, 48000, 24000, 0, [] (auto& a, int r) { return withJuce (juce::AiffAudioFormat(), a, r); } },
        { "Ogg Vorbis stereo", 2, 44100, 22050, 0, [] (auto& a, int r) { return withJuce (juce::OggVorbisAudioFormat(), a, r, 4); } },
        { "MP3 stereo", 2, 44100, 22050, 0, [] (auto& a, int r) { return fixtures::encodeMp3 (a, r); } },
        { "MP3 mono", 1, 22050, 11025, 0, [] (auto& a, int r) { return fixtures::encodeMp3 (a, r, 64); } },
        { "Windows Media stereo", 2, 44100, 22528, 2048, [] (auto& a, int r) { return fixtures::encodeWma (a, r); } },
        { "FLAC stereo", 2, 96000, 48000, 0, [] (auto& a, int r) { return withJuce (juce::FlacAudioFormat(), a, r); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = c.encode (fixtures::sine (c.channels, c.length, 1000.0, c.sampleRate), c.sampleRate);
        ASSERT_GT (file.getSize(), 0u);

        const auto prepared = Processor::preparePreview (file, 0.0, false, true, 0.0);
        ASSERT_NE (prepared.source, nullptr);

        const auto& audio = prepared.source->audio;
        EXPECT_EQ (audio.getNumChannels(), c.channels);
        EXPECT_EQ (prepared.source->sampleRate, (double) c.sampleRate);
        // With a tolerance of 0 the decoded length must be exact.
        EXPECT_NEAR (audio.getNumSamples(), c.length, c.lengthTolerance);

        // The samples are the sine, not noise or silence.
        EXPECT_NEAR (measureFrequency (audio, c.sampleRate), 1000.0, 10.0);
        // RMS of the last channel over the middle half of the clip; 0.5 / sqrt(2) is the RMS of a
        // sine with peak 0.5.
        EXPECT_NEAR (audio.getRMSLevel (c.channels - 1, audio.getNumSamples() / 4, audio.getNumSamples() / 2),
                     0.5 / std::sqrt (2.0), 0.05);
    }
}

TEST (PreviewDecoding, PreparedClipCarriesTheSoundsTempoAndKind)
{
    const auto wav = withJuce (juce::WavAudioFormat(), fixtures::sine (1, 4410, 440.0, 44100), 44100);
    const auto prepared = Processor::preparePreview (wav, 93.0, true, false, 0.0);

    ASSERT_NE (prepared.source, nullptr);
    EXPECT_EQ (prepared.source->bpm, 93.0);
    EXPECT_TRUE (prepared.source->isLoop);
    EXPECT_FALSE (prepared.source->isOneShot);
    // Pointer equality: the playback clip is the source object itself.
    EXPECT_EQ (prepared.playback, prepared.source);   // nothing to stretch without sync
    EXPECT_EQ (prepared.renderedBpm, 0.0);
}

// A limit on the length tells a long preview from its header, for the formats JUCE reads and for
// MP3 alike; without one (a click) any length the memory bound allows is prepared.
TEST (PreviewDecoding, APreviewLongerThanTheGivenLengthIsNotPrepared)
{
    // At 8 kHz the 120-second limit is 960,000 samples, so each one-second margin is 8,000
    // samples.
    constexpr int rate = 8000;
    constexpr double limit = 120.0;
    const auto silenceOf = [] (double seconds)
    {
        juce::AudioBuffer<float> silence (1, (int) (seconds * rate));
        silence.clear();
        return silence;
    };

    const struct
    {
        const char* name;
        juce::MemoryBlock file;
        bool prepared;
    } cases[] = {
        { "FLAC of the limit's length", withJuce (juce::FlacAudioFormat(), silenceOf (limit), rate), true },
        { "FLAC a second longer", withJuce (juce::FlacAudioFormat(), silenceOf (limit + 1.0), rate), false },
        { "WAV a second longer", withJuce (juce::WavAudioFormat(), silenceOf (limit + 1.0), rate), false },
        { "MP3 a second shorter", fixtures::encodeMp3 (silenceOf (limit - 1.0), rate, 32), true },
        { "MP3 a second longer", fixtures::encodeMp3 (silenceOf (limit + 1.0), rate, 32), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_GT (c.file.getSize(), 0u);
        const auto limited = Processor::preparePreview (c.file, 0.0, false, true, 0.0, 0, {}, limit);
        EXPECT_EQ (limited.source != nullptr, c.prepared);
        EXPECT_EQ (limited.playback != nullptr, c.prepared);

        // Without the limit argument every case is prepared, including those the limit refused.
        EXPECT_NE (Processor::preparePreview (c.file, 0.0, false, true, 0.0).source, nullptr);
    }
}

TEST (PreviewDecoding, UnusableDataGivesTheEmptyPreview)
{
    const auto wav = withJuce (juce::WavAudioFormat(), fixtures::sine (1, 4410, 440.0, 44100), 44100);

    juce::MemoryBlock id3ThenWav = fixtures::textOf ("ID3");
    id3ThenWav.append (wav.getData(), wav.getSize());

    // An ID3 start followed by 800 bytes of repeated text and no audio frames.
    juce::MemoryBlock mp3WithoutFrames = fixtures::textOf ("ID3\x04");
    mp3WithoutFrames.append (juce::String::repeatedString ("garbage ", 100).toRawUTF8(), 800);

    const struct
    {
        const char* name;
        juce::MemoryBlock data;
    } cases[] = {
        { "three-channel WAV", withJuce (juce::WavAudioFormat(), fixtures::sine (3, 4410, 440.0, 44100), 44100) },
        { "empty file", {} },
        { "text file", fixtures::textOf ("This is not an audio file, only a few words of text.\n") },
        { "ID3 followed by garbage", mp3WithoutFrames },
        { "ID3 followed by a WAV file: MP3 only, nothing else is tried", id3ThenWav },
        { "WAV header without samples", withJuce (juce::WavAudioFormat(), juce::AudioBuffer<float> (2, 0), 44100) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Even with a tempo, the loop flag and the last value set, each case must give null clips
        // and a rendered tempo of 0.
        const auto prepared = Processor::preparePreview (c.data, 120.0, true, false, 100.0);
        EXPECT_EQ (prepared.source, nullptr);
        EXPECT_EQ (prepared.playback, nullptr);
        EXPECT_EQ (prepared.renderedBpm, 0.0);

        TessunAudioProcessor processor;
        // setPreview returns false for the empty prepared preview.
        EXPECT_FALSE (processor.setPreview (prepared));
    }
}

} // namespace
} // namespace talvoren

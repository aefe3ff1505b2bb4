// A clip whose memory cannot be had, as happens without overcommit (Windows) in a host that holds
// large sample libraries: the test limit makes the decode and render allocations fail as JUCE's
// buffers do, with std::bad_alloc. The preview is then not prepared and the render thread keeps
// what plays; nothing leaves a thread as an exception, which would end the host.

#include <gtest/gtest.h>

#include "processor/TessunAudioProcessor.h"
#include "processor/support/AudioFixtures.h"
#include "processor/support/PreviewRenderAccess.h"

#include <functional>

namespace talvoren
{
namespace
{

using Access = PreviewRenderTestAccess;
using render_test::ScopedClipAllocationLimit;
using render_test::makeClip;
using render_test::waitFor;

constexpr double rate = 44100.0;
constexpr int length = 44100;   // one second, mono
constexpr size_t clipBytes = length * sizeof (float);

TEST (PreviewRenderOutOfMemory, APreviewWhoseClipCannotBeHadIsNotPrepared)
{
    const auto tone = fixtures::sine (1, length, 440.0, rate);
    const auto wav = fixtures::writeWith (*std::make_unique<juce::WavAudioFormat>(), tone, rate);
    const auto flac = fixtures::writeWith (*std::make_unique<juce::FlacAudioFormat>(), tone, rate);
    const auto mp3 = fixtures::encodeMp3 (tone, (int) rate);
    const auto wma = fixtures::encodeWma (tone, (int) rate);

    const struct
    {
        const char* name;
        const juce::MemoryBlock& file;
        double syncBpm;     // 100 stretches the 120 BPM loop to 1.2 times its length
        size_t limit;
    } cases[] = {
        { "WAV: its decoded clip", wav, 0.0, clipBytes / 2 },
        { "FLAC: its decoded clip", flac, 0.0, clipBytes / 2 },
        { "MP3: its decoded clip", mp3, 0.0, clipBytes / 2 },
        { "Windows Media: the decoder's own buffers", wma, 0.0, clipBytes / 2 },
        { "decoded, then its rendering at another tempo", wav, 100.0, clipBytes },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        {
            const ScopedClipAllocationLimit limit (c.limit);
            const auto prepared = TessunAudioProcessor::preparePreview (c.file, 120.0, true, false, c.syncBpm);
            EXPECT_EQ (prepared.source, nullptr);
            EXPECT_EQ (prepared.playback, nullptr);

            TessunAudioProcessor processor;
            EXPECT_FALSE (processor.setPreview (prepared));
        }

        // With its memory the same preview is prepared: only the allocation failed.
        const auto prepared = TessunAudioProcessor::preparePreview (c.file, 120.0, true, false, c.syncBpm);
        ASSERT_NE (prepared.playback, nullptr);
        // Windows Media gives whole codec frames of 2,048.
        EXPECT_NEAR (prepared.playback->audio.getNumSamples(), c.syncBpm > 0.0 ? 52920 : length, 2048);
    }
}

TEST (PreviewRenderOutOfMemory, TheRenderThreadKeepsWhatPlaysAndTheSameRequestRendersOnceThereIsMemory)
{
    const struct
    {
        const char* name;
        std::function<void (TessunAudioProcessor&)> ask;
        int length;
        double renderedBpm;
        int renderedPitch;
    } cases[] = {
        { "the host's tempo", [] (TessunAudioProcessor& p) { p.renderPreview (100.0); }, 52920, 100.0, 0 },
        { "a pitch", [] (TessunAudioProcessor& p) { p.requestPreviewPitch (3); }, length, 120.0, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TessunAudioProcessor processor;
        const auto loop = makeClip (fixtures::sine (1, length, 440.0, rate), rate, 120.0, true, false);
        ASSERT_TRUE (processor.setPreview ({ loop, loop, 120.0 }));
        processor.startPreview();

        {
            const ScopedClipAllocationLimit limit (clipBytes / 2);
            c.ask (processor);
            ASSERT_TRUE (waitFor ([&] { return Access::isIdle (processor); }));
            EXPECT_EQ (Access::playback (processor), loop);
            EXPECT_EQ (Access::renderedBpm (processor), 120.0);
            EXPECT_EQ (Access::renderedPitch (processor), 0);
            EXPECT_TRUE (processor.isPreviewPlaying());
        }

        c.ask (processor);
        ASSERT_TRUE (waitFor ([&] { return Access::isIdle (processor); }));
        ASSERT_NE (Access::playback (processor), loop) << "asked again, and rendered";
        EXPECT_EQ (Access::playback (processor)->audio.getNumSamples(), c.length);
        EXPECT_EQ (Access::renderedBpm (processor), c.renderedBpm);
        EXPECT_EQ (Access::renderedPitch (processor), c.renderedPitch);
    }
}

} // namespace
} // namespace talvoren

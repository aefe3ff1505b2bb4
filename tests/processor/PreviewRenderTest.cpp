#include <gtest/gtest.h>

#include "processor/TessunAudioProcessor.h"
#include "processor/support/AudioFixtures.h"
#include "processor/support/PreviewRenderAccess.h"

#include <cmath>
#include <thread>

namespace talvoren
{
namespace
{

using Access = PreviewRenderTestAccess;
using render_test::makeClip;
using render_test::measureFrequency;
using render_test::waitFor;

constexpr double rate = 44100.0;

/** A 120 BPM loop of a 440 Hz tone, installed with setPreview as prepared for the host's 120 BPM. */
std::shared_ptr<TessunAudioProcessor::PreviewClip> installLoop (TessunAudioProcessor& processor, int length)
{
    auto loop = makeClip (fixtures::sine (1, length, 440.0, rate), rate, 120.0, true, false);
    EXPECT_TRUE (processor.setPreview ({ loop, loop, 120.0 }));
    return loop;
}

TEST (PreviewRender, TempoMovesOfATenthOfABpmOrMoreRenderAgain)
{
    TessunAudioProcessor processor;
    const auto loop = installLoop (processor, 44100);

    const struct
    {
        double hostTempo;
        bool renders;
    } steps[] = { { 120.09, false }, { 120.1, true }, { 120.19, false }, { 120.0, true }, { 119.95, false }, { 100.0, true } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.hostTempo);
        const auto before = Access::playback (processor);
        EXPECT_EQ (processor.renderPreview (step.hostTempo), step.renders);

        if (step.renders)
        {
            EXPECT_EQ (Access::renderedBpm (processor), step.hostTempo);
            // Within a tenth of a percent of the loop's own tempo the source itself plays.
            const double ratio = 120.0 / step.hostTempo;
            const auto expectedLength = std::abs (ratio - 1.0) < 0.001 ? 44100 : std::llround (44100 * ratio);
            EXPECT_EQ (Access::playback (processor)->audio.getNumSamples(), expectedLength);
        }
        else
        {
            EXPECT_EQ (Access::playback (processor), before);
        }
    }
}

TEST (PreviewRender, TempoSyncOffGoesBackToTheSourceItself)
{
    TessunAudioProcessor processor;
    const auto loop = installLoop (processor, 44100);
    ASSERT_TRUE (processor.renderPreview (100.0));
    ASSERT_NE (Access::playback (processor), loop);

    processor.setTempoSync (false);
    EXPECT_TRUE (processor.renderPreview (100.0));
    EXPECT_EQ (Access::playback (processor), loop);
    EXPECT_EQ (Access::renderedBpm (processor), 0.0);
}

TEST (PreviewRender, RenderingKeepsTheRelativePlace)
{
    TessunAudioProcessor processor;
    installLoop (processor, 44100);
    processor.seekPreview (0.25);

    ASSERT_TRUE (processor.renderPreview (80.0));
    EXPECT_EQ (Access::playback (processor)->audio.getNumSamples(), 66150);
    EXPECT_NEAR (processor.getPreviewProgress(), 0.25, 1.0e-9);
}

TEST (PreviewRender, InstallingAppliesThePitchAndTheMovedHostTempo)
{
    TessunAudioProcessor processor;
    processor.requestPreviewPitch (-3);   // nothing installed yet: only recorded
    ASSERT_TRUE (waitFor ([&] { return Access::isIdle (processor); }));
    Access::setHostBpm (processor, 125.0);

    const auto loop = installLoop (processor, 44100);
    const auto playing = Access::playback (processor);

    ASSERT_NE (playing, loop);
    EXPECT_EQ (Access::renderedPitch (processor), -3);
    EXPECT_EQ (Access::renderedBpm (processor), 125.0);
    EXPECT_EQ (playing->audio.getNumSamples(), std::llround (44100 * 120.0 / 125.0));
    EXPECT_NEAR (measureFrequency (playing->audio, rate), 440.0 * std::pow (2.0, -0.25), 4.0);
    EXPECT_FALSE (processor.isPreviewPlaying());
}

TEST (PreviewRender, PitchRequestsAreClampedToAnOctave)
{
    const struct
    {
        int requested;
        int stored;
    } cases[] = { { 20, 12 }, { -20, -12 }, { 12, 12 }, { -7, -7 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        TessunAudioProcessor processor;
        installLoop (processor, 8820);

        processor.requestPreviewPitch (c.requested);
        EXPECT_EQ (Access::requestedPitch (processor), c.stored);
        ASSERT_TRUE (waitFor ([&] { return Access::isIdle (processor); }));
        EXPECT_EQ (Access::renderedPitch (processor), c.stored);
    }
}

TEST (PreviewRender, PitchBurstDuringARenderCostsOneMoreRenderAtTheLastValue)
{
    RenderCommitGate gate;
    TessunAudioProcessor processor;
    installLoop (processor, 44100);
    auto last = Access::playback (processor);
    std::vector<std::shared_ptr<TessunAudioProcessor::PreviewClip>> committed;

    // The render at +1 is held after rendering, so the requests below arrive while it runs.
    processor.requestPreviewPitch (1);
    ASSERT_TRUE (gate.waitUntilHeld());

    processor.requestPreviewPitch (2);
    processor.requestPreviewPitch (3);
    EXPECT_EQ (Access::pendingJobs (processor), 1);   // the running job, no second one
    gate.release();

    ASSERT_TRUE (waitFor ([&]
    {
        if (const auto now = Access::playback (processor); now != last)
        {
            committed.push_back (now);
            last = now;
        }

        return Access::isIdle (processor);
    }));

    if (const auto now = Access::playback (processor); now != last)
        committed.push_back (now);

    // The render at +1 is thrown away for the newer request; one more render installs +3.
    ASSERT_EQ (committed.size(), 1u);
    EXPECT_EQ (Access::renderedPitch (processor), 3);
    EXPECT_NEAR (measureFrequency (committed[0]->audio, rate), 440.0 * std::pow (2.0, 0.25), 5.0);
}

TEST (PreviewRender, PreviewClearedDuringARenderDropsItsResult)
{
    RenderCommitGate gate;
    TessunAudioProcessor processor;
    installLoop (processor, 44100);

    processor.requestPreviewPitch (5);
    ASSERT_TRUE (gate.waitUntilHeld());
    processor.clearPreview();
    gate.release();
    ASSERT_TRUE (waitFor ([&] { return Access::isIdle (processor); }));

    EXPECT_EQ (Access::playback (processor), nullptr);
    EXPECT_EQ (Access::source (processor), nullptr);
    EXPECT_EQ (Access::renderedPitch (processor), 0);

    processor.startPreview();
    EXPECT_FALSE (processor.isPreviewPlaying());
}

TEST (PreviewRender, TempoRenderOnAnotherThreadIsDroppedWhenAPitchArrives)
{
    RenderCommitGate gate;
    TessunAudioProcessor processor;
    installLoop (processor, 44100);
    Access::setHostBpm (processor, 100.0);

    bool tempoRenderInstalled = true;
    std::thread tempoRender ([&] { tempoRenderInstalled = processor.renderPreview (100.0); });
    ASSERT_TRUE (gate.waitUntilHeld());   // rendered at pitch 0, not yet committed

    processor.requestPreviewPitch (2);   // its job waits for the lock, then renders at 100 BPM and +2
    gate.release();
    tempoRender.join();
    ASSERT_TRUE (waitFor ([&] { return Access::isIdle (processor); }));

    EXPECT_FALSE (tempoRenderInstalled);
    EXPECT_EQ (Access::renderedPitch (processor), 2);
    EXPECT_EQ (Access::renderedBpm (processor), 100.0);
    EXPECT_EQ (Access::playback (processor)->audio.getNumSamples(), 44100 * 6 / 5);
}

} // namespace
} // namespace talvoren

/*
 * Tests how the processor re-renders the preview clip in the background for a new host tempo or
 * pitch. Requests go in through renderPreview and requestPreviewPitch, a render thread builds a
 * new clip and installs it as playback, and PreviewRenderTestAccess reads the source, the
 * playback, the rendered tempo and pitch, and whether the thread is idle. Tests that need a render
 * in flight create a RenderCommitGate, which holds a finished render before it is installed. They
 * make further requests while it is held, release it, and use installedWhileSettling to check
 * which clips actually became playback. Cancellation, teardown during a render and pitch clamping
 * are covered as well.
 */
#include <gtest/gtest.h>

#include "processor/TessunAudioProcessor.h"
#include "processor/support/AudioFixtures.h"
#include "processor/support/PreviewRenderAccess.h"

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace talvoren
{
namespace
{

using Access = PreviewRenderTestAccess;
using render_test::makeClip;
using render_test::measureFrequency;
using render_test::waitFor;

constexpr double rate = 44100.0;

/** Waits until the render thread has nothing left to do. */
void settle (TessunAudioProcessor& processor)
{
    // A fatal assertion here returns only from this helper, so the calling test goes on after a
    // timeout with the failure recorded.
    ASSERT_TRUE (waitFor ([&] { return Access::isIdle (processor); }));
}

/** Every clip that becomes the playing one, in order, while waiting for the render thread. */
std::vector<std::shared_ptr<TessunAudioProcessor::PreviewClip>> installedWhileSettling (TessunAudioProcessor& processor)
{
    // Starting from the clip that plays now means only later swaps are recorded, not the clip that
    // was already playing.
    auto last = Access::playback (processor);
    std::vector<std::shared_ptr<TessunAudioProcessor::PreviewClip>> installed;
    const auto follow = [&]
    {
        if (const auto now = Access::playback (processor); now != last)
        {
            installed.push_back (now);
            last = now;
        }
    };

    // follow runs at each poll before the idle check. The extra call after the wait catches a clip
    // installed between the last follow and the check that found the thread idle.
    EXPECT_TRUE (waitFor ([&] { follow(); return Access::isIdle (processor); }));
    follow();
    return installed;
}

/** A 120 BPM loop of a 440 Hz tone, installed with setPreview as prepared for the host's 120 BPM. */
std::shared_ptr<TessunAudioProcessor::PreviewClip> installLoop (TessunAudioProcessor& processor, int length)
{
    auto loop = makeClip (fixtures::sine (1, length, 440.0, rate), rate, 120.0, true, false);
    // Source and playback are the same clip with a rendered tempo of 120, so a host at 120 BPM
    // needs no render.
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
        // renderPreview returns whether the step caused a render.
        EXPECT_EQ (processor.renderPreview (step.hostTempo), step.renders);
        settle (processor);

        if (step.renders)
        {
            EXPECT_EQ (Access::renderedBpm (processor), step.hostTempo);
            // Within a tenth of a percent of the loop's own tempo the source itself plays.
            const double ratio = 120.0 / step.hostTempo;
            // For 120.1 the ratio is about 0.99917, within 0.001, so the source plays at 44100
            // samples even though 120.1 is recorded. For 100 the ratio is 1.2, giving 52920.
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
    // Render once at 100 BPM first, so turning sync off has a rendering to undo.
    ASSERT_TRUE (processor.renderPreview (100.0));
    settle (processor);
    ASSERT_NE (Access::playback (processor), loop);

    processor.setTempoSync (false);
    // With sync off the same tempo still counts as a change, and the result is the source with a
    // rendered tempo of 0.
    EXPECT_TRUE (processor.renderPreview (100.0));
    settle (processor);
    EXPECT_EQ (Access::playback (processor), loop);
    EXPECT_EQ (Access::renderedBpm (processor), 0.0);
}

TEST (PreviewRender, RenderingKeepsTheRelativePlace)
{
    TessunAudioProcessor processor;
    installLoop (processor, 44100);
    // The seek is a fraction of the clip, not a sample index.
    processor.seekPreview (0.25);

    ASSERT_TRUE (processor.renderPreview (80.0));
    settle (processor);
    // 80 BPM stretches the 120 BPM loop by 1.5, so 44100 becomes 66150, and the progress is still
    // a quarter of the new length.
    EXPECT_EQ (Access::playback (processor)->audio.getNumSamples(), 66150);
    EXPECT_NEAR (processor.getPreviewProgress(), 0.25, 1.0e-9);
}

TEST (PreviewRender, InstallingAppliesThePitchAndTheMovedHostTempo)
{
    TessunAudioProcessor processor;
    processor.requestPreviewPitch (-3);   // nothing installed yet: only recorded
    ASSERT_TRUE (waitFor ([&] { return Access::isIdle (processor); }));
    // The host tempo is set before anything is installed, so the install itself has to notice that
    // 125 differs from the clip's 120.
    Access::setHostBpm (processor, 125.0);

    const auto loop = installLoop (processor, 44100);
    settle (processor);
    const auto playing = Access::playback (processor);

    ASSERT_NE (playing, loop);
    EXPECT_EQ (Access::renderedPitch (processor), -3);
    EXPECT_EQ (Access::renderedBpm (processor), 125.0);
    // 44100 × 120 / 125 = 42336 samples.
    EXPECT_EQ (playing->audio.getNumSamples(), std::llround (44100 * 120.0 / 125.0));
    // Three semitones down is 440 × 2^(-3/12), about 370 Hz.
    EXPECT_NEAR (measureFrequency (playing->audio, rate), 440.0 * std::pow (2.0, -0.25), 4.0);
    // Installing and rendering do not start playback.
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
        // The clamp is applied at request time, before the render thread runs.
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

    // The render at +1 is held after rendering, so the requests below arrive while it runs.
    processor.requestPreviewPitch (1);
    // Wait until the +1 render is done and held, so the next two requests arrive during it.
    ASSERT_TRUE (gate.waitUntilHeld());

    processor.requestPreviewPitch (2);
    processor.requestPreviewPitch (3);
    gate.release();
    const auto committed = installedWhileSettling (processor);

    // The render at +1 is thrown away for the newer request; one more render installs +3.
    ASSERT_EQ (committed.size(), 1u);
    // The second render is +3, because +3 replaced +2 while the first render was held.
    EXPECT_EQ (gate.renders(), 2) << "+2 was never rendered";
    EXPECT_EQ (Access::renderedPitch (processor), 3);
    // Three semitones up from 440 Hz is about 523 Hz.
    EXPECT_NEAR (measureFrequency (committed[0]->audio, rate), 440.0 * std::pow (2.0, 0.25), 5.0);
}

TEST (PreviewRender, ATempoRampOfFiftyStepsInstallsOnlyTheFinalTempo)
{
    RenderCommitGate gate;
    TessunAudioProcessor processor;
    installLoop (processor, 44100);

    // A host ramp of 0.1 BPM a step, as the window's timer reports it. Each step returns at
    // once: the first render is held, and the other steps only replace the waiting request.
    for (int step = 1; step <= 50; ++step)
    {
        SCOPED_TRACE (step);
        // The final step asks for 120 + 0.1 × 50 = 125 BPM.
        EXPECT_TRUE (processor.renderPreview (120.0 + 0.1 * step));

        if (step == 1)
        {
            ASSERT_TRUE (gate.waitUntilHeld());
        }
    }

    gate.release();
    const auto committed = installedWhileSettling (processor);

    ASSERT_EQ (committed.size(), 1u) << "no intermediate tempo is installed";
    EXPECT_EQ (gate.renders(), 2) << "the held first step and the final one";
    EXPECT_NEAR (Access::renderedBpm (processor), 125.0, 1.0e-9);
    EXPECT_EQ (committed[0]->audio.getNumSamples(), std::llround (44100 * 120.0 / 125.0));
    EXPECT_NEAR (measureFrequency (committed[0]->audio, rate), 440.0, 4.0);
}

TEST (PreviewRender, ARampThatReturnsToThePlayingTempoRendersNothingMore)
{
    RenderCommitGate gate;
    TessunAudioProcessor processor;
    installLoop (processor, 44100);
    const auto playing = Access::playback (processor);

    EXPECT_TRUE (processor.renderPreview (121.0));
    ASSERT_TRUE (gate.waitUntilHeld());
    EXPECT_TRUE (processor.renderPreview (120.05));   // back within a step of what plays
    gate.release();
    settle (processor);

    // The held render at 121 is the only one. 120.05 is within 0.1 of the playing 120, so that
    // request leaves nothing to render, and the 121 result is dropped.
    EXPECT_EQ (gate.renders(), 1);
    EXPECT_EQ (Access::playback (processor), playing);
    EXPECT_EQ (Access::renderedBpm (processor), 120.0);
    EXPECT_FALSE (processor.renderPreview (120.09)) << "within a step of what plays";
    EXPECT_TRUE (processor.renderPreview (120.1)) << "measured from what plays, not from 120.05";
    settle (processor);
    EXPECT_EQ (Access::renderedBpm (processor), 120.1);
}

TEST (PreviewRender, PreviewClearedDuringARenderDropsItsResult)
{
    RenderCommitGate gate;
    TessunAudioProcessor processor;
    installLoop (processor, 44100);

    processor.requestPreviewPitch (5);
    ASSERT_TRUE (gate.waitUntilHeld());
    // The preview is cleared while a finished render waits to be installed.
    processor.clearPreview();
    gate.release();
    ASSERT_TRUE (waitFor ([&] { return Access::isIdle (processor); }));

    EXPECT_EQ (Access::playback (processor), nullptr);
    EXPECT_EQ (Access::source (processor), nullptr);
    // The rendered pitch goes back to 0 along with the cleared clips, not to the 5 the dropped
    // render was made at.
    EXPECT_EQ (Access::renderedPitch (processor), 0);

    processor.startPreview();
    // With no clip, startPreview leaves the preview stopped.
    EXPECT_FALSE (processor.isPreviewPlaying());
}

TEST (PreviewRender, APitchRequestDuringATempoRenderDropsItForOneAtBoth)
{
    RenderCommitGate gate;
    TessunAudioProcessor processor;
    installLoop (processor, 44100);
    // The host tempo is set to the tempo being rendered, so the later pitch render also uses 100
    // BPM.
    Access::setHostBpm (processor, 100.0);

    ASSERT_TRUE (processor.renderPreview (100.0));
    ASSERT_TRUE (gate.waitUntilHeld());   // rendered at pitch 0, not yet committed

    processor.requestPreviewPitch (2);    // renders at 100 BPM and +2 once the first is dropped
    gate.release();
    const auto committed = installedWhileSettling (processor);

    ASSERT_EQ (committed.size(), 1u) << "the tempo rendering at pitch 0 never played";
    EXPECT_EQ (gate.renders(), 2);
    EXPECT_EQ (Access::renderedPitch (processor), 2);
    EXPECT_EQ (Access::renderedBpm (processor), 100.0);
    // 120 / 100 = 1.2, so 44100 × 6 / 5 = 52920 samples.
    EXPECT_EQ (committed[0]->audio.getNumSamples(), 44100 * 6 / 5);
    // Two semitones up is 440 × 2^(2/12), about 494 Hz.
    EXPECT_NEAR (measureFrequency (committed[0]->audio, rate), 440.0 * std::pow (2.0, 2.0 / 12.0), 5.0);
}

TEST (PreviewRender, ANewPreviewInstalledDuringARenderDropsTheOldOnesRendering)
{
    RenderCommitGate gate;
    TessunAudioProcessor processor;
    installLoop (processor, 44100);

    processor.requestPreviewPitch (4);
    ASSERT_TRUE (gate.waitUntilHeld());

    // Prepared at the pitch already, as the window's preview job does.
    auto next = makeClip (fixtures::sine (1, 22050, 330.0, rate), rate, 120.0, true, false);
    auto shifted = TessunAudioProcessor::renderClip (next, 120.0, 4);
    // The fourth field marks the playback as already at pitch 4, which matches the requested
    // pitch, so no new render is started.
    ASSERT_TRUE (processor.setPreview ({ next, shifted, 120.0, 4 }));
    gate.release();
    settle (processor);

    EXPECT_EQ (gate.renders(), 1) << "the installed preview needs no render of its own";
    EXPECT_EQ (Access::source (processor), next);
    EXPECT_EQ (Access::playback (processor), shifted);
    EXPECT_EQ (Access::renderedPitch (processor), 4);
}

TEST (PreviewRender, AProcessorDestroyedWhileItRendersWaitsForTheRenderToGiveUp)
{
    // Ten seconds of stereo: the render is under way, block by block, when the processor goes.
    auto processor = std::make_unique<TessunAudioProcessor>();
    // 441000 frames of stereo is ten seconds at 44.1 kHz, long enough that the render is still
    // running at reset.
    auto loop = makeClip (fixtures::sine (2, 441000, 440.0, rate), rate, 120.0, true, false);
    ASSERT_TRUE (processor->setPreview ({ loop, loop, 120.0 }));
    processor->requestPreviewPitch (-5);
    // The render starts at once from the request, before anything waits.
    ASSERT_FALSE (Access::isIdle (*processor));

    processor.reset();
    // A count of one means the render thread has dropped its reference by the time the destructor
    // returns.
    EXPECT_EQ (loop.use_count(), 1) << "the render let go of the clip";
}

TEST (PreviewRender, ARenderCancelledBetweenBlocksGivesNoClipAndAnUncancelledOneTheSameSamples)
{
    const auto loop = makeClip (fixtures::sine (2, 88200, 440.0, rate), rate, 120.0, true, false);
    int asked = 0;

    // The check returns true on its fourth call; renderClip then returns null rather than a
    // partial clip.
    EXPECT_EQ (TessunAudioProcessor::renderClip (loop, 100.0, 3, [&] { return ++asked > 3; }), nullptr);
    // Four checks before blocks, then one more that tells a cancelled render from a short clip.
    EXPECT_EQ (asked, 5) << "it gave up at the first block after the request";

    // Rendered on another thread, with a check that never cancels, the samples are the same.
    std::shared_ptr<TessunAudioProcessor::PreviewClip> elsewhere;
    // A no-cancel check on another thread must give the same result as the overload without one.
    std::thread other ([&] { elsewhere = TessunAudioProcessor::renderClip (loop, 100.0, 3, [] { return false; }); });
    other.join();
    const auto here = TessunAudioProcessor::renderClip (loop, 100.0, 3);

    ASSERT_NE (elsewhere, nullptr);
    ASSERT_EQ (elsewhere->audio.getNumSamples(), here->audio.getNumSamples());

    // memcmp compares bit for bit, so results that differ only by rounding would fail.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (elsewhere->audio.getReadPointer (ch), here->audio.getReadPointer (ch),
                                sizeof (float) * (size_t) here->audio.getNumSamples()), 0);
}

} // namespace
} // namespace talvoren

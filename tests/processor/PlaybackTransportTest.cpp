#include <gtest/gtest.h>

#include "processor/support/PlaybackRig.h"

#include <limits>

namespace talvoren
{
namespace
{

using namespace playback_test;

TEST (PlaybackTransport, PublishesWhatTheHostGave)
{
    const double inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* name;
        bool withPlayHead;
        HostState host;
        HostTransport expected;
    };

    HostState bare = playingAt (0.0);
    bare.hasBpm = false;
    bare.hasPpq = false;
    bare.ppq = 9.0;

    const Case cases[] = {
        { "no play head", false, playingAt (3.0), { 120.0, 0.0, false, false } },
        { "no position", true, noPosition(), { 120.0, 0.0, false, false } },
        { "position without tempo or beat", true, bare, { 120.0, 0.0, true, true } },
        { "stopped at a position", true, stoppedAt (7.25, 93.5), { 93.5, 7.25, false, true } },
        { "values that are not usable, as given", true, playingAt (inf, -4.0), { -4.0, inf, true, true } },
        { "an absurd finite tempo, as given", true, stoppedAt (-1.0e300, 1.0e304), { 1.0e304, -1.0e300, false, true } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackRig rig;
        rig.run (playingAt (1.0, 90.0));   // something to overwrite

        if (! c.withPlayHead)
            rig.processor.setPlayHead (nullptr);

        rig.run (c.host);
        const auto t = rig.processor.getHostTransport();

        EXPECT_EQ (t.bpm, c.expected.bpm);
        EXPECT_EQ (t.ppqPosition, c.expected.ppqPosition);
        EXPECT_EQ (t.isPlaying, c.expected.isPlaying);
        EXPECT_EQ (t.positionAvailable, c.expected.positionAvailable);
    }
}

// Whatever a broken host reports, tempo, position and sample rate finite or not, every block is
// silent or reads inside the clip: the ramp clip's values lie in -1..1, and a read outside it
// gives garbage or a crash. A 1e304 BPM tempo overflows the loop's increment to infinity.
TEST (PlaybackTransport, AbsurdHostValuesGiveSilenceOrAReadInsideTheClip)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = std::numeric_limits<double>::max();

    struct Case
    {
        const char* name;
        double sampleRate;
        double bpm;
        double ppq;
    };

    const Case cases[] = {
        { "tempo 1e304", 48000.0, 1.0e304, 1.0 },
        { "largest tempo", 48000.0, huge, 1.0 },
        { "infinite tempo", 48000.0, inf, 1.0 },
        { "tempo not a number", 48000.0, nan, 1.0 },
        { "tempo -1e304", 48000.0, -1.0e304, 1.0 },
        { "tempo 1e-300", 48000.0, 1.0e-300, 1.0 },
        { "position 1e300", 48000.0, 120.0, 1.0e300 },
        { "position -1e300", 48000.0, 120.0, -1.0e300 },
        { "infinite position", 48000.0, 120.0, inf },
        { "position minus infinity", 48000.0, 120.0, -inf },
        { "position not a number", 48000.0, 120.0, nan },
        { "sample rate 1e-300", 1.0e-300, 120.0, 1.0 },
        { "sample rate 1e308", 1.0e308, 120.0, 1.0 },
        { "infinite sample rate", inf, 120.0, 1.0 },
        { "sample rate not a number", nan, 120.0, 1.0 },
        { "tempo 1e304 at a sample rate of 1e-300", 1.0e-300, 1.0e304, 1.0 },
        { "tempo 1e304 at position 1e300", 48000.0, 1.0e304, 1.0e300 },
    };

    struct Clip { Kind kind; int mode; };
    const Clip clips[] = { { Kind::loop, 0 }, { Kind::oneShot, 0 }, { Kind::oneShot, 5 }, { Kind::other, 0 } };

    for (const auto& c : cases)
    {
        for (const auto& clip : clips)
        {
            SCOPED_TRACE (testing::Message() << c.name << ", " << kindName (clip.kind) << ", mode " << clip.mode);
            PlaybackRig rig (c.sampleRate);
            rig.processor.setRepeatMode (clip.mode);
            rig.run (playingAt (0.9));
            rig.install (rampClip (clip.kind, 4800, 48000.0, 120.0));
            rig.processor.startPreview();
            rig.runPlaying (0.9, 2);

            for (int block = 0; block < 4; ++block)
            {
                const auto& out = rig.run (playingAt (c.ppq, c.bpm));

                for (int ch = 0; ch < 2; ++ch)
                    for (int j = 0; j < rig.blockSize(); ++j)
                        ASSERT_TRUE (std::abs (out.getSample (ch, j)) <= 1.0f)
                            << "block " << block << ", channel " << ch << ", sample " << j << ": " << out.getSample (ch, j);

                const auto progress = rig.processor.getPreviewProgress();
                ASSERT_TRUE (progress >= 0.0 && progress <= 1.0) << progress;
            }
        }
    }
}

// A 300-sample clip at 44.1 kHz played at 48 kHz advances 0.91875 samples per output sample: it
// reaches its end at output sample 327 (position 300.43125).
TEST (PlaybackTransport, WithoutAHostPositionClipsPlayAtTheirOwnRate)
{
    struct Case
    {
        const char* name;
        Kind kind;
        int mode;
        bool repeats;
        double at326;   // position 299.5125: a loop interpolates towards its first sample
        int channels = 2;
    };

    const double loopBlend = (300.0 + (1.0 - 300.0) * 0.5125) / 300.0;

    const Case cases[] = {
        { "loop", Kind::loop, 0, true, loopBlend },
        { "mono loop, on both outputs", Kind::loop, 0, true, loopBlend, 1 },
        { "one-shot, every beat", Kind::oneShot, 0, true, 1.0 },
        { "one-shot, quarter beats", Kind::oneShot, 3, true, 1.0 },
        { "one-shot, no repeat", Kind::oneShot, 5, false, 1.0 },
        { "other", Kind::other, 0, false, 1.0 },
    };

    for (const auto& c : cases)
    {
        for (const bool withPlayHead : { true, false })
        {
            SCOPED_TRACE (std::string (c.name) + (withPlayHead ? ", play head without position" : ", no play head"));
            PlaybackRig rig;

            if (! withPlayHead)
                rig.processor.setPlayHead (nullptr);

            rig.processor.setRepeatMode (c.mode);
            rig.install (rampClip (c.kind, 300, 44100.0, 120.0, c.channels));
            rig.processor.startPreview();
            ASSERT_TRUE (rig.processor.isPreviewPlaying());

            const auto& out = rig.run (noPosition());
            const double rightSign = c.channels == 1 ? 1.0 : -1.0;

            EXPECT_NEAR (out.getSample (0, 100), 92.875 / 300.0, 1.0e-6);
            EXPECT_NEAR (out.getSample (1, 100), rightSign * 92.875 / 300.0, 1.0e-6);
            EXPECT_NEAR (out.getSample (0, 326), c.at326, 1.0e-6);
            // Past the end a repeating clip wraps to 0.43125 and at 400 reads position 67.5.
            EXPECT_NEAR (out.getSample (0, 327), c.repeats ? 1.43125 / 300.0 : 0.0, 1.0e-6);
            EXPECT_NEAR (out.getSample (0, 400), c.repeats ? 68.5 / 300.0 : 0.0, 1.0e-6);

            EXPECT_EQ (rig.processor.isPreviewPlaying(), c.repeats);
            EXPECT_EQ (Access::isActive (rig.processor), c.repeats);
            EXPECT_FALSE (rig.processor.isWaitingForStart());

            if (! c.repeats)
            {
                EXPECT_EQ (rig.processor.getPreviewProgress(), 1.0);
            }
        }
    }
}

// A host that stops pauses the preview; when it starts again a loop locks to the new position,
// a repeating one-shot waits for the next grid point and anything else starts from its beginning.
TEST (PlaybackTransport, HostStopPausesAndHostStartResumes)
{
    struct Case
    {
        const char* name;
        Kind kind;
        bool waitsOnStart;
        float firstAfterStart;
    };

    // Restarting at beat 12.3: the 2-beat loop's phase is 0.3 beats, position 7200.
    const Case cases[] = {
        { "loop", Kind::loop, false, 7201.0f / 48000.0f },
        { "one-shot", Kind::oneShot, true, 0.0f },
        { "other", Kind::other, false, 1.0f / 48000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackRig rig;
        rig.run (playingAt (8.8));
        rig.install (rampClip (c.kind, 48000, 48000.0, 120.0));
        rig.processor.startPreview();
        rig.runPlaying (8.8, 12);   // past beat 9, where the armed ones start
        ASSERT_TRUE (rig.processor.isPreviewPlaying());

        const double heldPosition = Access::playPosition (rig.processor);

        for (int block = 0; block < 2; ++block)
        {
            EXPECT_EQ (firstSound (rig.run (stoppedAt (9.2))), -1);
            EXPECT_FALSE (rig.processor.isPreviewPlaying());
            EXPECT_FALSE (rig.processor.isWaitingForStart());
            EXPECT_TRUE (Access::isActive (rig.processor));
            EXPECT_EQ (Access::playPosition (rig.processor), heldPosition);
        }

        const auto& out = rig.run (playingAt (12.3));

        EXPECT_EQ (rig.processor.isWaitingForStart(), c.waitsOnStart);
        EXPECT_EQ (rig.processor.isPreviewPlaying(), ! c.waitsOnStart);
        EXPECT_NEAR (out.getSample (0, 0), c.firstAfterStart, 1.0e-6);

        if (c.waitsOnStart)
        {
            EXPECT_DOUBLE_EQ (Access::nextStartBeat (rig.processor), 13.0);
        }
    }
}

TEST (PlaybackTransport, WithTempoSyncOffTheHostChangesNothing)
{
    for (const auto kind : { Kind::loop, Kind::oneShot, Kind::other })
    {
        SCOPED_TRACE (kindName (kind));
        PlaybackRig rig;
        rig.processor.setTempoSync (false);
        rig.run (playingAt (8.3));
        rig.install (rampClip (kind, 48000, 48000.0, 120.0));
        rig.processor.startPreview();
        ASSERT_TRUE (rig.processor.isPreviewPlaying());

        // The clip runs at its own rate, one sample per output sample, through a stop, a start
        // and a relocation of the host.
        const HostState script[] = { playingAt (8.3), stoppedAt (8.32), stoppedAt (8.32), playingAt (2.0), playingAt (5.0) };
        int expectedPosition = 0;

        for (const auto& host : script)
        {
            const auto& out = rig.run (host);
            EXPECT_EQ (out.getSample (0, 0), (float) (expectedPosition + 1) / 48000.0f);
            expectedPosition += rig.blockSize();
            EXPECT_TRUE (rig.processor.isPreviewPlaying());
            EXPECT_DOUBLE_EQ (Access::playPosition (rig.processor), expectedPosition);
        }
    }
}

// Tempo sync off still follows the host's play state block by block, so switching it on while
// the host plays is no start edge and the clip carries on where it is.
TEST (PlaybackTransport, TempoSyncTurnedOnWhileTheHostPlaysIsNoStart)
{
    struct Case { const char* name; Kind kind; int mode; };
    const Case cases[] = { { "other", Kind::other, 0 }, { "one-shot without repeat", Kind::oneShot, 5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackRig rig;
        rig.processor.setTempoSync (false);
        rig.processor.setRepeatMode (c.mode);
        rig.run (playingAt (3.3));
        rig.install (rampClip (c.kind, 48000));
        rig.processor.startPreview();
        rig.runPlaying (3.3, 2);

        rig.processor.setTempoSync (true);
        const auto& out = rig.run (playingAt (rig.ppqAfter (3.3, 2)));

        EXPECT_EQ (out.getSample (0, 0), 1025.0f / 48000.0f);
        EXPECT_TRUE (rig.processor.isPreviewPlaying());
        EXPECT_DOUBLE_EQ (Access::playPosition (rig.processor), 3.0 * 512.0);
    }
}

} // namespace
} // namespace talvoren

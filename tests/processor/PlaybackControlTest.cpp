/*
 * Drives the preview controls (start, seek, stop, pause, clear, tempo sync and repeat mode)
 * through a PlaybackRig. It reads the processor's hidden state through Access. Each test first
 * runs a block with some host state, which publishes the transport, and then installs a clip.
 * Start reads that transport to decide between playing at once and arming for a later beat, so the
 * run must come before the start.
 */
#include <gtest/gtest.h>

#include "processor/support/PlaybackRig.h"

#include <limits>

namespace talvoren
{
namespace
{

using namespace playback_test;

TEST (PlaybackControl, StartDecidesBetweenAtOnceAndArmed)
{
    struct Case
    {
        const char* name;
        Kind kind;
        int mode;
        bool sync;
        HostState host;
        bool waits;
        double armedBeat;
    };

    // From 3.9 another clip arms for beat 4, but from 3.99995 or from exactly 4.0 it arms for beat
    // 5, so a start too close to a beat skips to the following one. The rows with a stopped host,
    // no position, or tempo sync off all start at once.
    const Case cases[] = {
        { "loop, host playing", Kind::loop, 0, true, playingAt (3.3), false, 0.0 },
        { "one-shot without repeat", Kind::oneShot, 5, true, playingAt (3.3), false, 0.0 },
        { "one-shot, every beat", Kind::oneShot, 0, true, playingAt (3.7), true, 4.0 },
        { "one-shot, every second beat", Kind::oneShot, 1, true, playingAt (2.3), true, 3.0 },
        { "one-shot, off-beat", Kind::oneShot, 4, true, playingAt (0.2), true, 0.5 },
        { "other, just before a beat", Kind::other, 0, true, playingAt (3.99995), true, 5.0 },
        { "other, a tenth before a beat", Kind::other, 0, true, playingAt (3.9), true, 4.0 },
        { "other, on a beat", Kind::other, 0, true, playingAt (4.0), true, 5.0 },
        { "other, host stopped", Kind::other, 0, true, stoppedAt (3.9), false, 0.0 },
        { "one-shot, host stopped", Kind::oneShot, 0, true, stoppedAt (3.7), false, 0.0 },
        { "other, no host position", Kind::other, 0, true, noPosition(), false, 0.0 },
        { "one-shot, tempo sync off", Kind::oneShot, 0, false, playingAt (3.7), false, 0.0 },
        { "other, tempo sync off", Kind::other, 0, false, playingAt (3.9), false, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackRig rig;
        rig.processor.setTempoSync (c.sync);
        rig.processor.setRepeatMode (c.mode);
        rig.run (c.host);   // publishes the transport that the start reads
        rig.install (rampClip (c.kind, 1000, 48000.0, 120.0));

        // No block runs between install and start, so the decision rests only on the transport
        // published by the earlier run.
        rig.processor.startPreview();

        EXPECT_TRUE (Access::isActive (rig.processor));
        EXPECT_EQ (rig.processor.isWaitingForStart(), c.waits);
        EXPECT_EQ (rig.processor.isPreviewPlaying(), ! c.waits);

        // The armed beat is compared only when the start waits; when the clip plays at once,
        // nextStartBeat is not part of the rule.
        if (c.waits)
        {
            EXPECT_DOUBLE_EQ (Access::nextStartBeat (rig.processor), c.armedBeat);
        }
    }
}

TEST (PlaybackControl, StartWithoutAClipDoesNothing)
{
    PlaybackRig rig;
    rig.processor.startPreview();

    EXPECT_FALSE (Access::isActive (rig.processor));
    EXPECT_FALSE (rig.processor.isPreviewPlaying());
    EXPECT_FALSE (rig.processor.isWaitingForStart());
}

TEST (PlaybackControl, StartAtTheEndBeginsAgain)
{
    PlaybackRig rig;
    rig.install (rampClip (Kind::other, 1000));
    // Seeking to 1.0 puts the position at the clip's end. Start then rewinds to 0, so the first
    // sample read is the ramp's first value, 1/1000.
    rig.processor.seekPreview (1.0);

    rig.processor.startPreview();

    EXPECT_EQ (rig.processor.getPreviewProgress(), 0.0);
    EXPECT_EQ (rig.run (noPosition()).getSample (0, 0), 1.0f / 1000.0f);
}

TEST (PlaybackControl, SeekSetsAClampedPositionAndKeepsTheFlags)
{
    struct Case { double fraction; double progress; };
    // Fractions outside 0..1 are clamped and NaN becomes 0. The position is the fraction times the
    // clip's 1000 samples, for example 0.25 gives 250.
    const Case cases[] = {
        { 0.25, 0.25 }, { 0.0, 0.0 }, { 1.0, 1.0 }, { -0.5, 0.0 }, { 3.0, 1.0 },
        { std::numeric_limits<double>::quiet_NaN(), 0.0 },
    };

    PlaybackRig rig;
    rig.install (rampClip (Kind::other, 1000));
    rig.processor.startPreview();

    for (const auto& c : cases)
    {
        rig.processor.seekPreview (c.fraction);
        EXPECT_DOUBLE_EQ (rig.processor.getPreviewProgress(), c.progress) << c.fraction;
        EXPECT_DOUBLE_EQ (Access::playPosition (rig.processor), 1000.0 * c.progress) << c.fraction;
        EXPECT_TRUE (rig.processor.isPreviewPlaying());
    }

    rig.processor.seekPreview (0.5);
    // Seeking to 0.5 gives position 500, and the ramp at that position reads 501/1000, so the
    // first output sample shows the seek took effect.
    EXPECT_EQ (rig.run (noPosition()).getSample (0, 0), 501.0f / 1000.0f);
}

TEST (PlaybackControl, SeekAndProgressWithoutAClip)
{
    PlaybackRig rig;
    // Without a clip, a seek leaves both the position and the progress at 0.
    rig.processor.seekPreview (0.5);

    EXPECT_EQ (Access::playPosition (rig.processor), 0.0);
    EXPECT_EQ (rig.processor.getPreviewProgress(), 0.0);
}

enum class Op { stop, pause, clear };

TEST (PlaybackControl, StopPauseAndClearEndThePreview)
{
    struct Case { const char* name; Op op; bool keepsPosition; bool keepsClip; };
    const Case cases[] = {
        { "stop", Op::stop, false, true },
        { "pause", Op::pause, true, true },
        { "clear", Op::clear, false, false },
    };

    for (const auto& c : cases)
    {
        for (const bool armed : { false, true })
        {
            SCOPED_TRACE (std::string (c.name) + (armed ? ", armed" : ", playing"));
            PlaybackRig rig;
            // With the host playing at 3.5, another clip arms for beat 4; with no position it
            // plays at once. The inner loop runs each operation from both states.
            rig.run (armed ? playingAt (3.5) : noPosition());
            auto clip = rampClip (Kind::other, 4000);
            // The clip is moved into the rig, so the weak pointer expires once nothing keeps the
            // clip. The table expects that only for clear.
            std::weak_ptr<Clip> watch = clip;
            rig.install (std::move (clip));
            rig.processor.seekPreview (0.25);
            rig.processor.startPreview();
            ASSERT_EQ (rig.processor.isWaitingForStart(), armed);

            switch (c.op)
            {
                case Op::stop:  rig.processor.stopPreview(); break;
                case Op::pause: rig.processor.pausePreview(); break;
                case Op::clear: rig.processor.clearPreview(); break;
            }

            EXPECT_FALSE (rig.processor.isPreviewPlaying());
            EXPECT_FALSE (rig.processor.isWaitingForStart());
            EXPECT_FALSE (Access::isActive (rig.processor));
            // Seeking to 0.25 of 4000 samples gives 1000. Pause keeps that position, while stop
            // and clear return it to 0.
            EXPECT_DOUBLE_EQ (Access::playPosition (rig.processor), c.keepsPosition ? 1000.0 : 0.0);
            EXPECT_EQ (! watch.expired(), c.keepsClip);

            // Nothing sounds afterwards, not even at the beat the preview was armed for.
            EXPECT_EQ (firstSound (rig.runPlaying (3.99, 4)), -1);
        }
    }
}

TEST (PlaybackControl, TurningTempoSyncEndsAPendingStart)
{
    for (const bool on : { true, false })
    {
        PlaybackRig rig;
        rig.run (playingAt (3.9));
        rig.install (rampClip (Kind::other, 1000));
        rig.processor.startPreview();
        ASSERT_TRUE (rig.processor.isWaitingForStart());

        // Setting tempo sync to either value cancels the pending start but leaves the preview
        // active.
        rig.processor.setTempoSync (on);

        EXPECT_EQ (rig.processor.isTempoSyncOn(), on);
        EXPECT_FALSE (rig.processor.isWaitingForStart());
        EXPECT_TRUE (Access::isActive (rig.processor));
        // At 120 BPM, six blocks of 512 samples span 0.128 beats, so playback from 3.9 crosses
        // beat 4. An armed start that survived would sound there.
        EXPECT_EQ (firstSound (rig.runPlaying (3.9, 6)), -1) << "tempo sync " << on;
    }
}

TEST (PlaybackControl, NewRepeatModeReArmsAOneShot)
{
    // A sounding hit is re-armed from the host position of its second block, 5.0113.
    struct Case { const char* name; bool sounding; int mode; double armedBeat; };
    const Case cases[] = {
        { "waiting, to half beats", false, 2, 4.5 },
        { "waiting, to every second beat", false, 1, 5.0 },
        { "sounding, to quarter beats", true, 3, 5.25 },
        { "sounding, to off-beats", true, 4, 5.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackRig rig;
        rig.run (playingAt (4.3));
        rig.install (rampClip (Kind::oneShot, 48000));
        rig.processor.startPreview();   // armed for beat 5

        if (c.sounding)
        {
            // Two blocks from 4.99 cross beat 5, so the hit is sounding when the mode changes.
            rig.runPlaying (4.99, 2);
            ASSERT_TRUE (rig.processor.isPreviewPlaying());
        }

        // A new mode rewinds to 0 and re-arms on the new grid from the current host position. From
        // 4.3, half beats gives 4.5; from 5.0113, quarter beats gives 5.25.
        rig.processor.setRepeatMode (c.mode);

        EXPECT_EQ (rig.processor.getRepeatMode(), c.mode);
        EXPECT_TRUE (rig.processor.isWaitingForStart());
        EXPECT_FALSE (rig.processor.isPreviewPlaying());
        EXPECT_EQ (Access::playPosition (rig.processor), 0.0);
        EXPECT_DOUBLE_EQ (Access::nextStartBeat (rig.processor), c.armedBeat);
    }
}

} // namespace
} // namespace talvoren

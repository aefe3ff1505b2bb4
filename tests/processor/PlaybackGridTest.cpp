#include <gtest/gtest.h>

#include "processor/support/PlaybackRig.h"

namespace talvoren
{
namespace
{

using namespace playback_test;

// At 175.78125 BPM and 48 kHz a sample is exactly 2^-14 beats, so block starts placed a
// fractional number of samples before a grid point are exact and the rounding shows plainly.
TEST (PlaybackGrid, EventIndexAtTheBlockEdges)
{
    const double bpm = 175.78125;

    struct Case
    {
        const char* name;
        double samplesToPoint;   // from the block start to beat 5
        int hitIndex;            // a one-shot's retrigger, -1 for none in this block
        double nextPoint;        // where the one-shot's next point lies afterwards
        int startIndex;          // another clip's armed start, -1 for none
    };

    const Case cases[] = {
        { "on the block start", 0.0, 0, 6.0, 0 },
        { "half a sample before the block", -0.5, 0, 6.0, 0 },
        { "a sample and a half before the block", -1.5, -1, 6.0, 0 },  // a hit skips to the next point
        { "inside, rounding down", 100.4, 100, 6.0, 100 },
        { "inside, a half rounds up", 100.5, 101, 6.0, 101 },
        { "at the last sample", 511.0, 511, 6.0, 511 },
        { "just after the last sample", 511.5, 511, 6.0, 511 },
        { "on the block end", 512.0, 511, 6.0, 511 },
        { "half a sample past the block end", 512.5, -1, 5.0, -1 },
    };

    for (const auto& c : cases)
    {
        for (const auto kind : { Kind::oneShot, Kind::other })
        {
            SCOPED_TRACE (std::string (c.name) + ", " + kindName (kind));
            PlaybackRig rig;
            rig.run (playingAt (4.5, bpm));
            rig.install (rampClip (kind, 48000));
            rig.processor.startPreview();
            ASSERT_DOUBLE_EQ (Access::nextStartBeat (rig.processor), 5.0);

            const auto& out = rig.run (playingAt (5.0 - c.samplesToPoint * rig.beatsPerSample (bpm), bpm));
            const int expected = kind == Kind::oneShot ? c.hitIndex : c.startIndex;

            EXPECT_EQ (firstSound (out), expected);

            if (expected >= 0)
            {
                EXPECT_EQ (out.getSample (0, expected), 1.0f / 48000.0f) << "the clip starts from its beginning";
            }

            if (kind == Kind::oneShot)
            {
                EXPECT_DOUBLE_EQ (Access::nextStartBeat (rig.processor), c.nextPoint);
                EXPECT_TRUE (rig.processor.isWaitingForStart());
            }
            else
            {
                EXPECT_EQ (rig.processor.isWaitingForStart(), expected < 0);
            }
        }
    }
}

// Quarter-beat repeat at 120 BPM and 48 kHz: grid points every 6000 samples. The host plays from
// beat 0.9, so the points 1.0, 1.25 and 1.5 fall on output samples 2400, 8400 and 14400.
TEST (PlaybackGrid, HitsRestartOnEveryPoint)
{
    struct Case { const char* name; int length; };
    const Case cases[] = { { "hit longer than the step", 10000 }, { "hit shorter than the step", 2000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackRig rig;
        rig.processor.setRepeatMode (3);
        rig.run (playingAt (0.9));
        rig.install (rampClip (Kind::oneShot, c.length));
        rig.processor.startPreview();

        const auto out = rig.runPlaying (0.9, 40);
        const float first = 1.0f / (float) c.length;

        EXPECT_EQ (firstSound (out), 2400);

        for (const int point : { 2400, 8400, 14400 })
        {
            SCOPED_TRACE (point);
            EXPECT_EQ (out[(size_t) point], first);

            if (c.length > 6000 && point > 2400)
            {
                // Cut off mid-hit: the sample before the point still reads position 5999.
                EXPECT_EQ (out[(size_t) point - 1], 6000.0f / (float) c.length);
            }
            else if (c.length < 6000)
            {
                EXPECT_EQ (out[(size_t) (point + c.length - 1)], 1.0f);
                const std::vector<float> gap (out.begin() + point + c.length, out.begin() + point + 6000);
                EXPECT_EQ (firstSound (gap), -1);
            }
        }

        EXPECT_TRUE (rig.processor.isWaitingForStart());
        EXPECT_TRUE (Access::isActive (rig.processor));
    }
}

// Every second beat (points 1, 3, 5, ...), armed for beat 3 from beat 2.5.
TEST (PlaybackGrid, WaitingPointSurvivesAJumpBackAndMovesOnAfterAJumpForward)
{
    struct Step { const char* name; double ppq; double nextPoint; };
    const Step steps[] = {
        { "the host loops back", 0.5, 3.0 },
        { "plays towards the point", 2.9, 3.0 },
        { "jumps past the point", 3.5, 5.0 },
        { "plays on before the next point", 4.8, 5.0 },
    };

    PlaybackRig rig;
    rig.processor.setRepeatMode (1);
    rig.run (playingAt (2.5));
    rig.install (rampClip (Kind::oneShot, 4800));
    rig.processor.startPreview();

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        EXPECT_EQ (firstSound (rig.run (playingAt (step.ppq))), -1);
        EXPECT_DOUBLE_EQ (Access::nextStartBeat (rig.processor), step.nextPoint);
        EXPECT_TRUE (rig.processor.isWaitingForStart());
    }

    // Beat 5 lies 0.01 beats, 240 samples, into the block that starts at 4.99.
    EXPECT_EQ (firstSound (rig.run (playingAt (4.99))), 240);
    EXPECT_DOUBLE_EQ (Access::nextStartBeat (rig.processor), 7.0);
}

// Another clip started while the host plays waits for the next whole beat: from 3.9 that is beat 4,
// 2400 samples on; from 3.99995 it is beat 5, 1.00005 beats or 24001.2 samples on.
TEST (PlaybackGrid, ArmedStartSoundsOnTheNextWholeBeat)
{
    struct Case { double startBeat; int firstSample; };
    const Case cases[] = { { 3.9, 2400 }, { 3.99995, 24001 }, { 4.0, 24000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.startBeat);
        PlaybackRig rig;
        rig.run (playingAt (c.startBeat));
        rig.install (rampClip (Kind::other, 48000));
        rig.processor.startPreview();

        const auto out = rig.runPlaying (c.startBeat, 50);

        EXPECT_EQ (firstSound (out), c.firstSample);
        EXPECT_EQ (out[(size_t) c.firstSample], 1.0f / 48000.0f);
        EXPECT_TRUE (rig.processor.isPreviewPlaying());
        EXPECT_FALSE (rig.processor.isWaitingForStart());
    }
}

TEST (PlaybackGrid, NoRepeatDropsAWaitingHit)
{
    PlaybackRig rig;
    rig.run (playingAt (4.3));
    rig.install (rampClip (Kind::oneShot, 2000));
    rig.processor.startPreview();
    ASSERT_TRUE (rig.processor.isWaitingForStart());

    rig.processor.setRepeatMode (5);

    EXPECT_FALSE (rig.processor.isWaitingForStart());
    EXPECT_FALSE (Access::isActive (rig.processor));
    EXPECT_EQ (firstSound (rig.runPlaying (4.99, 4)), -1);
}

// A hit that sounds when repeat is switched off plays to its end, once, and ends the preview.
TEST (PlaybackGrid, NoRepeatLetsASoundingHitFinish)
{
    PlaybackRig rig;
    rig.run (playingAt (4.3));
    rig.install (rampClip (Kind::oneShot, 2000));
    rig.processor.startPreview();
    rig.runPlaying (4.99, 2);   // the hit starts at sample 240 of the first block
    ASSERT_TRUE (rig.processor.isPreviewPlaying());

    rig.processor.setRepeatMode (5);
    EXPECT_TRUE (Access::isActive (rig.processor));
    EXPECT_TRUE (rig.processor.isPreviewPlaying());

    // 784 samples have played; the remaining 1216 end inside the third block from here.
    const auto out = rig.runPlaying (rig.ppqAfter (4.99, 2), 50);   // on past beat 6

    EXPECT_EQ (out[0], 785.0f / 2000.0f);
    EXPECT_EQ (out[1215], 1.0f);
    EXPECT_EQ (firstSound (out, 1216), -1);
    EXPECT_FALSE (rig.processor.isPreviewPlaying());
    EXPECT_FALSE (rig.processor.isWaitingForStart());
    EXPECT_FALSE (Access::isActive (rig.processor));
    EXPECT_EQ (rig.processor.getPreviewProgress(), 1.0);
}

// A host may send a block without samples between two others. It holds no time, so it must leave
// playback exactly as it was: two processors given the same blocks, one of them with an empty
// block inserted, play the same samples. Armed at beat 4.5, at 175.78125 BPM (a block is 1/32
// beat), the host plays on from `firstBlock`: from 4.5 beat 5 falls on the last sample of the
// 15th block.
TEST (PlaybackGrid, ABlockWithoutSamplesChangesNothing)
{
    const double bpm = 175.78125;
    const double blockBeats = 1.0 / 32.0;

    struct Case
    {
        const char* name;
        Kind kind;
        double firstBlock;
        int emptyBefore;        // the block the empty one comes before
        HostState emptyHost;    // what the host says in the empty block
        int firstSound;         // the first sample that sounds
    };

    const Case cases[] = {
        { "one-shot, on its grid point", Kind::oneShot, 5.0, 0, playingAt (5.0, bpm), 0 },
        { "one-shot, the host stopped for it", Kind::oneShot, 4.5, 16, stoppedAt (5.0, bpm), 16 * 512 - 1 },
        { "one-shot, while a hit sounds", Kind::oneShot, 4.5, 17, playingAt (5.0 + blockBeats, bpm), 16 * 512 - 1 },
        { "other, on the armed beat", Kind::other, 5.0, 0, playingAt (5.0, bpm), 0 },
        { "other, the host stopped for it", Kind::other, 4.5, 20, stoppedAt (5.0 + 4 * blockBeats, bpm), 16 * 512 - 1 },
        { "loop, locked to the beat", Kind::loop, 4.5, 16, playingAt (5.0, bpm), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackRig plain, withEmpty;
        std::vector<float> outputs[2];
        PlaybackRig* rigs[] = { &plain, &withEmpty };

        for (int r = 0; r < 2; ++r)
        {
            auto& rig = *rigs[r];
            rig.run (playingAt (4.5, bpm));
            rig.install (rampClip (c.kind, 3000, 48000.0, bpm));
            rig.processor.startPreview();

            for (int b = 0; b < 40; ++b)
            {
                if (r == 1 && b == c.emptyBefore)
                    rig.runEmpty (c.emptyHost);

                const auto& out = rig.run (playingAt (c.firstBlock + b * blockBeats, bpm));
                outputs[r].insert (outputs[r].end(), out.getReadPointer (0), out.getReadPointer (0) + rig.blockSize());
            }
        }

        EXPECT_EQ (firstSound (outputs[0]), c.firstSound);
        EXPECT_EQ (outputs[1], outputs[0]);
        EXPECT_EQ (withEmpty.processor.isPreviewPlaying(), plain.processor.isPreviewPlaying());
        EXPECT_EQ (withEmpty.processor.isWaitingForStart(), plain.processor.isWaitingForStart());
        EXPECT_EQ (Access::isActive (withEmpty.processor), Access::isActive (plain.processor));
        EXPECT_EQ (Access::nextStartBeat (withEmpty.processor), Access::nextStartBeat (plain.processor));
        EXPECT_EQ (Access::playPosition (withEmpty.processor), Access::playPosition (plain.processor));
    }
}

} // namespace
} // namespace talvoren

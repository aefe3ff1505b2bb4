#include <gtest/gtest.h>

#include "processor/support/PlaybackRig.h"

namespace talvoren
{
namespace
{

using namespace playback_test;

// A 2-beat loop of 120 BPM (one second at 44.1 kHz), played as its rendering for a host at
// 100 BPM: 1.2 times as long. The host runs at 48 kHz, so the rendering advances
// 52920 / 2 beats * 100 BPM / (48000 * 60) = 0.91875 samples per output sample.
TEST (PlaybackPhaseLock, LoopOutputFollowsTheHostBeatBlockByBlock)
{
    const double bpm = 100.0;
    const int renderedLength = 52920;
    const double increment = 0.91875;

    PlaybackRig rig;
    rig.run (playingAt (0.0, bpm));
    auto source = rampClip (Kind::loop, 44100, 44100.0, 120.0);
    auto rendering = rampClip (Kind::loop, renderedLength, 44100.0, 120.0);
    ASSERT_TRUE (rig.install (source, rendering));
    rig.processor.startPreview();

    const double blockBeats = rig.blockSize() * rig.beatsPerSample (bpm);
    const double positions[] = {
        0.0,
        0.75,
        0.75 + blockBeats,   // carries on
        3.3,                 // relocated forward
        1.999,               // wraps inside the block
        0.2,                 // the host's own loop jumped back
        -0.5,                // pre-roll before the song's start
        1001.37,
    };

    for (const double ppq : positions)
    {
        SCOPED_TRACE (ppq);
        const auto& out = rig.run (playingAt (ppq, bpm));

        double phase = std::fmod (ppq, 2.0);
        if (phase < 0.0)
            phase += 2.0;

        const double startPosition = renderedLength * phase / 2.0;

        for (int j = 0; j < rig.blockSize(); ++j)
        {
            const double pos = std::fmod (startPosition + j * increment, (double) renderedLength);

            ASSERT_NEAR (out.getSample (0, j), clipValueAt (*rendering, 0, pos), 2.0e-6) << "sample " << j;
            ASSERT_NEAR (out.getSample (1, j), clipValueAt (*rendering, 1, pos), 2.0e-6) << "sample " << j;
        }

        EXPECT_TRUE (rig.processor.isPreviewPlaying());
        EXPECT_FALSE (rig.processor.isWaitingForStart());
    }
}

// Without a tempo, without tempo sync or without a beat position from the host, a loop cannot be
// placed on the beat: it plays on from where it is at its own rate and wraps at its end.
TEST (PlaybackPhaseLock, LoopThatCannotBeLockedPlaysAtItsOwnRate)
{
    struct Case { const char* name; double clipBpm; bool sync; bool hostGivesBeat; };
    const Case cases[] = {
        { "loop without a tempo", 0.0, true, true },
        { "tempo sync off", 120.0, false, true },
        { "host without a beat position", 120.0, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackRig rig;
        rig.processor.setTempoSync (c.sync);
        rig.run (playingAt (3.3));
        rig.install (rampClip (Kind::loop, 4800, 48000.0, c.clipBpm));
        rig.processor.startPreview();

        auto host = [&] (double ppq)
        {
            auto state = playingAt (ppq);
            state.hasPpq = c.hostGivesBeat;
            return state;
        };

        EXPECT_EQ (rig.run (host (3.3)).getSample (0, 0), 1.0f / 4800.0f);
        EXPECT_EQ (rig.run (host (7.7)).getSample (0, 0), 513.0f / 4800.0f);

        for (int block = 2; block < 10; ++block)
            rig.run (host (0.5 * block));

        EXPECT_DOUBLE_EQ (Access::playPosition (rig.processor), 10 * 512 - 4800);
        EXPECT_TRUE (rig.processor.isPreviewPlaying());
    }
}

} // namespace
} // namespace talvoren

// Commands made on the message thread while the audio callback is inside a block: the block's
// write-back of the playback state must never undo them.

#include <gtest/gtest.h>

#include "processor/support/PlaybackRig.h"

#include <functional>
#include <utility>

namespace talvoren
{
namespace
{

using namespace playback_test;

/** Makes a command from inside the next block, after the block has read and played the playback
    state and before it writes that state back: the moment a command on another thread can fall
    on. */
class CommandDuringNextBlock
{
public:
    explicit CommandDuringNextBlock (std::function<void()> command)
    {
        pending = std::move (command);
        made = false;
        Access::setBlockWriteBackHook (&CommandDuringNextBlock::run);
    }

    ~CommandDuringNextBlock()
    {
        Access::setBlockWriteBackHook (nullptr);
        pending = nullptr;
    }

    bool wasMade() const { return made; }

private:
    static void run()
    {
        if (auto command = std::exchange (pending, nullptr))
        {
            command();
            made = true;
        }
    }

    static inline std::function<void()> pending;
    static inline bool made = false;
};

TEST (PlaybackCommand, ACommandMadeDuringABlockTakesEffectInTheNextBlock)
{
    constexpr int clipLength = 4800;   // at the output rate: one clip sample per output sample

    struct Case
    {
        const char* name;
        Kind kind;
        HostState host;
        bool pausedBefore;   // paused after the first block, so the block of the command is silent
        std::function<void (TessunAudioProcessor&)> command;
        bool playingAfter;
        bool activeAfter;
        double positionAfter;   // where the next block starts reading; < 0 when any position will do
    };

    const Case cases[] = {
        { "pause", Kind::other, noPosition(), false, [] (auto& p) { p.pausePreview(); }, false, false, -1.0 },
        { "seek", Kind::other, noPosition(), false, [] (auto& p) { p.seekPreview (0.5); }, true, true, 2400.0 },
        { "stop", Kind::other, noPosition(), false, [] (auto& p) { p.stopPreview(); }, false, false, 0.0 },
        { "start", Kind::other, noPosition(), true, [] (auto& p) { p.startPreview(); }, true, true, 512.0 },
        { "pause of a loop locked to the host", Kind::loop, playingAt (1.0), false, [] (auto& p) { p.pausePreview(); }, false, false, -1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackRig rig;
        const auto clip = rampClip (c.kind, clipLength, 48000.0, 120.0);
        rig.run (c.host);
        rig.install (clip);
        rig.processor.startPreview();
        rig.run (c.host);
        ASSERT_GE (firstSound (rig.buffer), 0) << "the preview plays before the command";

        if (c.pausedBefore)
            rig.processor.pausePreview();

        {
            const CommandDuringNextBlock command ([&] { c.command (rig.processor); });
            rig.run (c.host);
            ASSERT_TRUE (command.wasMade());
        }

        EXPECT_EQ (rig.processor.isPreviewPlaying(), c.playingAfter);
        EXPECT_EQ (Access::isActive (rig.processor), c.activeAfter);

        if (c.positionAfter >= 0.0)
        {
            EXPECT_EQ (Access::playPosition (rig.processor), c.positionAfter);
        }

        rig.run (c.host);

        EXPECT_EQ (firstSound (rig.buffer), c.playingAfter ? 0 : -1) << "the next block sounds from its start, or not at all";

        if (c.positionAfter >= 0.0 && c.playingAfter)
        {
            EXPECT_FLOAT_EQ (rig.buffer.getSample (0, 0), (float) clipValueAt (*clip, 0, c.positionAfter));
        }
    }
}

// A clip that ends in the block while the user starts it again: the start wins.
TEST (PlaybackCommand, AStartMadeWhileTheClipEndsInTheBlockPlaysOn)
{
    PlaybackRig rig;
    rig.install (rampClip (Kind::other, 700, 48000.0));
    rig.processor.startPreview();
    rig.run (noPosition());   // plays 0..512; the next block reaches the end at 700

    {
        const CommandDuringNextBlock command ([&] { rig.processor.startPreview(); });
        rig.run (noPosition());
        ASSERT_TRUE (command.wasMade());
    }

    EXPECT_TRUE (rig.processor.isPreviewPlaying());
    EXPECT_TRUE (Access::isActive (rig.processor));
    rig.run (noPosition());
    EXPECT_EQ (firstSound (rig.buffer), 0);
}

// A host stop that falls in the same block as a command still pauses the preview, at the
// position the command set.
TEST (PlaybackCommand, AHostStopInTheBlockOfACommandStillPauses)
{
    PlaybackRig rig;
    rig.processor.setRepeatMode (5);   // a one-shot that starts at once and plays once
    rig.run (playingAt (0.0));
    rig.install (rampClip (Kind::oneShot, 4800, 48000.0));
    rig.processor.startPreview();
    rig.run (playingAt (0.0));
    ASSERT_TRUE (rig.processor.isPreviewPlaying());

    {
        const CommandDuringNextBlock command ([&] { rig.processor.seekPreview (0.25); });
        rig.run (stoppedAt (0.1));
        ASSERT_TRUE (command.wasMade());
    }

    rig.run (stoppedAt (0.1));
    EXPECT_FALSE (rig.processor.isPreviewPlaying());
    EXPECT_TRUE (Access::isActive (rig.processor));
    EXPECT_EQ (Access::playPosition (rig.processor), 1200.0);
    EXPECT_EQ (firstSound (rig.buffer), -1);
}

} // namespace
} // namespace talvoren

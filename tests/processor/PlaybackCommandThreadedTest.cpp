// The message thread's commands against an audio thread that runs block after block: every
// command holds once the blocks that began after it have run.

#include <gtest/gtest.h>

#include "processor/support/PlaybackRig.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace talvoren
{
namespace
{

using namespace playback_test;

/** Runs the rig's processor block after block on a thread of its own, as a host's audio thread
    does, and counts the blocks it has finished. The waiter sleeps until the blocks are done and
    the audio thread never yields: on a busy machine, a yield after each block (or a waiter that
    spins) hands the core to another program for a whole time slice every time. */
class AudioThread
{
public:
    explicit AudioThread (PlaybackRig& r) : rig (r), thread ([this] { run(); }) {}

    ~AudioThread()
    {
        stopping = true;
        thread.join();
    }

    long finishedBlocks() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return finished;
    }

    /** Waits until two more blocks have run: the second began after the call. */
    void waitForTwoBlocks() const
    {
        std::unique_lock<std::mutex> lock (mutex);
        const auto target = finished + 2;
        blockDone.wait (lock, [&] { return finished >= target; });
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, rig.blockSize());
        juce::MidiBuffer midi;

        while (! stopping.load())
        {
            rig.processor.processBlock (buffer, midi);

            {
                const std::lock_guard<std::mutex> lock (mutex);
                ++finished;
            }

            blockDone.notify_all();
        }
    }

    PlaybackRig& rig;
    std::atomic<bool> stopping { false };
    mutable std::mutex mutex;
    mutable std::condition_variable blockDone;
    long finished = 0;
    std::thread thread;
};

TEST (PlaybackCommandThreaded, CommandsFromAnotherThreadAlwaysTakeEffect)
{
    constexpr int clipLength = 480000;   // 10 s at the output rate, a loop that plays at its own rate
    constexpr int rounds = 2000;

    PlaybackRig rig;
    rig.head.state = noPosition();
    rig.install (rampClip (Kind::loop, clipLength, 48000.0));
    auto& processor = rig.processor;
    AudioThread audio (rig);

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (testing::Message() << "round " << round);

        processor.seekPreview (0.0);
        processor.startPreview();
        audio.waitForTwoBlocks();
        ASSERT_TRUE (processor.isPreviewPlaying()) << "start";

        // The position then lies at the seek or a few blocks past it, never back where it was.
        // The audio thread is not paced: while this thread waits for a core it may run on past
        // the loop's end, so the advance since the seek is measured around the loop.
        const auto blocksAtSeek = audio.finishedBlocks();
        processor.seekPreview (0.5);
        audio.waitForTwoBlocks();
        const auto position = Access::playPosition (processor);
        const auto blocksSince = audio.finishedBlocks() - blocksAtSeek + 1;
        const auto advance = std::fmod (position - clipLength / 2.0 + clipLength, (double) clipLength);
        ASSERT_LE (advance, (double) blocksSince * rig.blockSize()) << "seek, at " << position;

        processor.pausePreview();
        audio.waitForTwoBlocks();
        ASSERT_FALSE (processor.isPreviewPlaying()) << "pause";
        const auto pausedAt = Access::playPosition (processor);
        audio.waitForTwoBlocks();
        ASSERT_EQ (Access::playPosition (processor), pausedAt) << "pause";

        processor.startPreview();
        audio.waitForTwoBlocks();
        processor.stopPreview();
        audio.waitForTwoBlocks();
        ASSERT_FALSE (processor.isPreviewPlaying()) << "stop";
        ASSERT_FALSE (Access::isActive (processor)) << "stop";
        ASSERT_EQ (Access::playPosition (processor), 0.0) << "stop";
    }
}

} // namespace
} // namespace talvoren

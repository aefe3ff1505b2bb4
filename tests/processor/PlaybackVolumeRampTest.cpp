#include <gtest/gtest.h>

#include "processor/support/PlaybackRig.h"

namespace talvoren
{
namespace
{

using namespace playback_test;

std::shared_ptr<Clip> constantClip (int length)
{
    auto clip = rampClip (Kind::other, length);

    for (int ch = 0; ch < clip->audio.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (clip->audio.getWritePointer (ch), 1.0f, length);

    return clip;
}

// At 48 kHz the 20 ms ramp is 960 samples: a change from 1.0 to 0.0 is 512 / 960 of the way
// after the first 512-sample block and complete at the end of the second. Within a block the
// gain moves linearly from its value at the block start to its value at the block end.
TEST (PlaybackVolumeRamp, VolumeChangeRampsOverTwoBlocks)
{
    PlaybackRig rig;
    rig.install (constantClip (48000));
    rig.processor.startPreview();

    const auto& steady = rig.run (noPosition());
    EXPECT_EQ (steady.getSample (0, 0), 1.0f);
    EXPECT_EQ (steady.getSample (1, 511), 1.0f);

    rig.processor.setPreviewGain (0.0f);
    const double afterFirst = 1.0 - 512.0 / 960.0;

    struct Block { double from; double to; };
    const Block blocks[] = { { 1.0, afterFirst }, { afterFirst, 0.0 }, { 0.0, 0.0 } };

    for (const auto& b : blocks)
    {
        const auto& out = rig.run (noPosition());

        for (const int j : { 0, 255, 511 })
        {
            const double expected = b.from + (b.to - b.from) * (j + 1) / 512.0;
            EXPECT_NEAR (out.getSample (0, j), expected, 1.0e-5) << "from " << b.from << ", sample " << j;
            EXPECT_NEAR (out.getSample (1, j), expected, 1.0e-5) << "from " << b.from << ", sample " << j;
        }
    }

    EXPECT_TRUE (rig.processor.isPreviewPlaying()) << "a muted preview still runs";
}

TEST (PlaybackVolumeRamp, PreparationStartsAtTheVolumeWithoutARamp)
{
    PlaybackRig rig;
    rig.processor.setPreviewGain (0.25f);
    rig.processor.prepareToPlay (44100.0, 512);
    rig.install (constantClip (48000));
    rig.processor.startPreview();

    const auto& out = rig.run (noPosition());

    EXPECT_EQ (out.getSample (0, 0), 0.25f);
    EXPECT_EQ (out.getSample (0, 511), 0.25f);
}

} // namespace
} // namespace talvoren

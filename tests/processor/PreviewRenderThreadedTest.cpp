// Commands made on the message thread while the render thread installs renderings.

#include <gtest/gtest.h>

#include "processor/TessunAudioProcessor.h"
#include "processor/support/AudioFixtures.h"
#include "processor/support/PreviewRenderAccess.h"

#include <cmath>

namespace talvoren
{
namespace
{

using Access = PreviewRenderTestAccess;
using render_test::makeClip;

// An installation maps the position it reads onto the new rendering and writes the result back;
// a seek or a stop's rewind that falls between the two must still hold afterwards. Renderings at
// two tempi are installed one after another while this thread seeks and stops without a pause
// (with one, hardly any command lands inside an installation's short window).
// Nothing else moves the position (no audio thread runs) and a mapping keeps the fraction, so the
// progress, read where no installation is half done, must be what the last command set right up
// to the next command.
TEST (PreviewRenderThreaded, SeeksAndStopsMadeWhileRenderingsAreInstalledAllHold)
{
    constexpr double rate = 44100.0;
    constexpr int installs = 800;

    TessunAudioProcessor processor;
    // A tenth of a second: long enough for the engine, short enough that a rendering takes little.
    const auto loop = makeClip (fixtures::sine (1, 4410, 440.0, rate), rate, 120.0, true, false);
    ASSERT_TRUE (processor.setPreview ({ loop, loop, 120.0 }));

    // 120 BPM plays the loop itself; 150 BPM is a rendering of four fifths of its length.
    int requested = 0;
    long commands = 0;
    long lost = 0;
    double expected = 0.0;

    while (requested < installs)
    {
        if (Access::isIdle (processor) && processor.renderPreview (requested % 2 == 0 ? 150.0 : 120.0))
            ++requested;

        if (std::abs (Access::progress (processor) - expected) > 1.0e-9)
            ++lost;

        // Every fourth command a stop; the seeks go to fractions that differ from one to the next.
        if (++commands % 4 == 0)
        {
            processor.stopPreview();
            expected = 0.0;
        }
        else
        {
            expected = 0.05 + 0.9 * (double) ((commands * 37) % 101) / 100.0;
            processor.seekPreview (expected);
        }
    }

    ASSERT_TRUE (render_test::waitFor ([&] { return Access::isIdle (processor); }));

    if (std::abs (Access::progress (processor) - expected) > 1.0e-9)
        ++lost;

    EXPECT_EQ (lost, 0) << "of " << commands << " commands during " << requested << " installations";
}

} // namespace
} // namespace talvoren

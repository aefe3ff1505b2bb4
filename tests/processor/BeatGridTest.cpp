#include <gtest/gtest.h>

#include "processor/BeatGrid.h"

namespace talvoren
{
namespace
{

TEST (BeatGrid, LengthAndOffsetOfEveryMode)
{
    struct Case { int mode; double length; double offset; };
    const Case cases[] = {
        { 0, 1.0, 0.0 }, { 1, 2.0, 1.0 }, { 2, 0.5, 0.0 }, { 3, 0.25, 0.0 }, { 4, 1.0, 0.5 },
        { 5, 1.0, 0.0 },                  // no repeat: the functions give the grid of mode 0
        { -1, 1.0, 0.0 }, { 6, 1.0, 0.0 } // unknown modes likewise
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (gridLength (c.mode), c.length) << "mode " << c.mode;
        EXPECT_EQ (gridOffset (c.mode), c.offset) << "mode " << c.mode;
    }
}

TEST (BeatGrid, NextPointLiesStrictlyAfterTheBeat)
{
    struct Case { double beat; int mode; double next; };
    const Case cases[] = {
        { 4.0, 0, 5.0 },         // exactly on a point gives the following one
        { 3.7, 0, 4.0 },
        { 2.3, 1, 3.0 },
        { 3.0, 1, 5.0 },
        { 0.2, 4, 0.5 },
        { 1.1, 3, 1.25 },
        { 1.1, 2, 1.5 },
        { 3.999998, 0, 4.0 },    // two millionths before a point still reaches it...
        { 3.9999995, 0, 5.0 },   // ...but within a millionth counts as on it
        { -0.3, 0, 0.0 },
        { -1.5, 1, -1.0 },
        { 0.0, 4, 0.5 },
        { 7.2, 9, 8.0 },         // an unknown mode follows mode 0
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (nextGridBeat (c.beat, c.mode), c.next) << c.beat << " in mode " << c.mode;
}

} // namespace
} // namespace talvoren

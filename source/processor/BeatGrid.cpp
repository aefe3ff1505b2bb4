/*
 * Gives each repeat mode a grid length and offset in quarter notes, and finds the next grid point
 * after a beat.
 */
#include "BeatGrid.h"

#include <cmath>

namespace talvoren
{

double gridLength (int mode)
{
    switch (mode)
    {
        case 1:  return 2.0;
        case 2:  return 0.5;
        case 3:  return 0.25;
        default: return 1.0;
    }
}

double gridOffset (int mode)
{
    switch (mode)
    {
        case 1:  return 1.0;
        case 4:  return 0.5;
        default: return 0.0;
    }
}

double nextGridBeat (double beat, int mode)
{
    const double length = gridLength (mode);
    const double offset = gridOffset (mode);
    // Mode 1 from beat 3.0: ceil(2.000001 / 2) is 2, and 2 * 2 + 1 gives 5.
    return std::ceil ((beat - offset + 0.000001) / length) * length + offset;
}

} // namespace talvoren

#pragma once

namespace talvoren
{

/** The host beat grid on which one-shots repeat. Positions are in quarter notes of the host;
    the grid points of a repeat mode are gridOffset (mode) + k * gridLength (mode) for whole k.
    Mode 5 (no repeat) and unknown modes give the grid of mode 0. */
double gridLength (int mode);
double gridOffset (int mode);

/** The first grid point at least a millionth of a beat after `beat`, so a position exactly on a
    grid point gives the following one. */
double nextGridBeat (double beat, int mode);

} // namespace talvoren

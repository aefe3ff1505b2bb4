#pragma once

namespace talvoren
{

/** The host's tempo, position and play state as the audio callback last published them. */
struct HostTransport
{
    double bpm = 120.0;          // 120.0 when the host gave none
    double ppqPosition = 0.0;    // quarter notes; 0 when the host gave none
    bool isPlaying = false;      // false when the host gave no position
    bool positionAvailable = false;
};

} // namespace talvoren

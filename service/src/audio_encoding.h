#pragma once

#include "audio_render.h"

#include <string>

namespace talvoren::service
{
// 16-bit PCM WAV of the audio's channels.
std::string encodeWav (const StereoAudio& audio);

// Constant-bit-rate MP3 with a leading Info frame (so decoders can trim the encoder delay).
// Returns empty text when the encoder fails.
std::string encodeMp3 (const StereoAudio& audio, int kilobitsPerSecond);
} // namespace talvoren::service

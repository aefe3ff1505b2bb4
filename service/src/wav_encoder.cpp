/*
 * Encodes stereo float audio as a 16-bit PCM WAV file held in a string. The output is a 44-byte
 * RIFF header followed by interleaved left and right samples, each written little-endian.
 */
#include "audio_encoding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace talvoren::service
{
namespace
{
void putLittleEndian (std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char> ((value >> (8 * i)) & 0xFF);
}

std::int16_t toPcm16 (float sample)
{
    // Samples are clamped to -1..1 and scaled by 32767, so -1 gives -32767 and 0.5 rounds to
    // 16384.
    auto scaled = std::lround (std::clamp (sample, -1.0f, 1.0f) * 32767.0f);
    return static_cast<std::int16_t> (scaled);
}
} // namespace

std::string encodeWav (const StereoAudio& audio)
{
    const std::uint32_t channels = 2;
    const std::uint32_t bytesPerFrame = channels * 2;
    auto dataBytes = static_cast<std::uint32_t> (audio.frames() * bytesPerFrame);

    std::string out;
    out.reserve (44 + dataBytes);
    out += "RIFF";
    // The RIFF size counts everything after its own field: 36 header bytes plus the data. For
    // example, 1000 frames give 4000 data bytes and a size of 4036.
    putLittleEndian (out, 36 + dataBytes, 4);
    out += "WAVE";
    out += "fmt ";
    putLittleEndian (out, 16, 4);
    putLittleEndian (out, 1, 2);  // PCM
    putLittleEndian (out, channels, 2);
    putLittleEndian (out, static_cast<std::uint32_t> (audio.sampleRate), 4);
    // The byte rate is the sample rate times 4 bytes per frame, so 48000 Hz gives 192000.
    putLittleEndian (out, static_cast<std::uint32_t> (audio.sampleRate) * bytesPerFrame, 4);
    putLittleEndian (out, bytesPerFrame, 2);
    putLittleEndian (out, 16, 2);
    out += "data";
    putLittleEndian (out, dataBytes, 4);
    for (std::size_t i = 0; i < audio.frames(); ++i)
    {
        // The cast to uint16 keeps the two's-complement bits, so a sample of -1 is written as FF
        // FF.
        putLittleEndian (out, static_cast<std::uint16_t> (toPcm16 (audio.left[i])), 2);
        putLittleEndian (out, static_cast<std::uint16_t> (toPcm16 (audio.right[i])), 2);
    }
    return out;
}
} // namespace talvoren::service

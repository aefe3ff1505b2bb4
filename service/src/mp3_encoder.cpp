/*
 * Encodes stereo float audio to constant-bitrate MP3 with LAME: it feeds the audio in blocks of
 * 8192 frames, flushes, then writes the Info tag into the first frame. Any LAME failure yields
 * empty text, and the unique_ptr closes the encoder on every return.
 */
#include "audio_encoding.h"

#include <lame/lame.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace talvoren::service
{
namespace
{
struct LameCloser
{
    void operator() (lame_global_flags* flags) const { lame_close (flags); }
};
} // namespace

std::string encodeMp3 (const StereoAudio& audio, int kilobitsPerSecond)
{
    std::unique_ptr<lame_global_flags, LameCloser> lame (lame_init());
    if (lame == nullptr)
        return {};

    lame_set_num_channels (lame.get(), 2);
    lame_set_in_samplerate (lame.get(), audio.sampleRate);
    lame_set_out_samplerate (lame.get(), audio.sampleRate);
    lame_set_brate (lame.get(), kilobitsPerSecond);
    lame_set_VBR (lame.get(), vbr_off);
    lame_set_quality (lame.get(), 7);  // fast; previews need no more
    lame_set_bWriteVbrTag (lame.get(), 1);
    // With no ID3 tag written, the reserved tag frame is the very first bytes of the output, which
    // is where the copy below puts it.
    lame_set_write_id3tag_automatic (lame.get(), 0);
    if (lame_init_params (lame.get()) < 0)
        return {};

    std::string out;
    const int block = 8192;
    // Sized as 1.25 times the block plus 7200 bytes, the worst-case output LAME allows for one
    // call.
    std::vector<unsigned char> buffer (static_cast<std::size_t> (block * 5 / 4 + 7200));
    std::size_t frames = audio.frames();
    for (std::size_t offset = 0; offset < frames; offset += block)
    {
        // The last block may be short: 20000 frames go in as 8192, 8192 and 3616.
        auto count = static_cast<int> (std::min<std::size_t> (block, frames - offset));
        int written = lame_encode_buffer_ieee_float (lame.get(), audio.left.data() + offset,
                                                     audio.right.data() + offset, count,
                                                     buffer.data(), static_cast<int> (buffer.size()));
        if (written < 0)
            return {};
        out.append (reinterpret_cast<const char*> (buffer.data()), static_cast<std::size_t> (written));
    }
    int flushed = lame_encode_flush (lame.get(), buffer.data(), static_cast<int> (buffer.size()));
    if (flushed < 0)
        return {};
    out.append (reinterpret_cast<const char*> (buffer.data()), static_cast<std::size_t> (flushed));

    // The encoder reserved the first frame for the Info tag; write the final one over it.
    std::vector<unsigned char> tag (4096);
    auto tagSize = lame_get_lametag_frame (lame.get(), tag.data(), tag.size());
    // The size check keeps the copy inside the encoded output.
    if (tagSize > 0 && tagSize <= out.size())
        std::copy (tag.begin(), tag.begin() + static_cast<std::ptrdiff_t> (tagSize), out.begin());
    return out;
}
} // namespace talvoren::service

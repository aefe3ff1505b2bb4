/*
 * Decodes a whole MP3 held in memory into float channels with mpg123. looksLikeMp3 screens the
 * data by its first bytes. ScopedMp3Decoder then opens it through MemoryCursor, whose read and
 * seek callbacks serve the bytes in place. decodeMp3 reads the format and scans the stream for its
 * exact length. It checks that length against the byte and duration bounds, sizes the buffer once,
 * and reads batches of up to 4,096 frames into a scratch array that it spreads across the
 * channels. A changed format, a read error or a stream that ends early gives nothing.
 */
#include "Mp3Decoding.h"

#include "ClipAllocation.h"

#include <mpg123.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace talvoren
{

namespace
{
    constexpr int64_t maxSampleBytes = 134217728;   // 128 MiB of float samples
    constexpr int maxFramesPerRead = 4096;
    // Holds one full read: 4,096 frames times two channels.
    constexpr size_t scratchFloats = 8192;           // 32 KiB: 4,096 stereo frames

    /** The file's bytes as the decoder reads them: in place, through a seekable cursor. */
    struct MemoryCursor
    {
        // Points into the caller's block without copying, so the block must outlive the decoder.
        const unsigned char* data = nullptr;
        int64_t size = 0;
        int64_t position = 0;

        static mpg123_ssize_t read (void* handle, void* destination, size_t bytes)
        {
            auto& cursor = *static_cast<MemoryCursor*> (handle);
            // Copies no more than the bytes left, so at the end it returns 0 and the decoder sees
            // the end of data.
            const auto count = std::min<int64_t> ((int64_t) bytes, cursor.size - cursor.position);
            std::memcpy (destination, cursor.data + cursor.position, (size_t) count);
            cursor.position += count;
            return (mpg123_ssize_t) count;
        }

        static off_t seek (void* handle, off_t offset, int whence)
        {
            auto& cursor = *static_cast<MemoryCursor*> (handle);
            // With SEEK_END an offset of -128 on 1,000 bytes lands at 872.
            const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? cursor.position : cursor.size;
            const int64_t target = base + (int64_t) offset;

            // A target before the start or past the end is refused and the position is left
            // unchanged.
            if (target < 0 || target > cursor.size)
                return (off_t) -1;

            cursor.position = target;
            return (off_t) target;
        }
    };
}

/** Owns one decoder handle and the stream opened on it; releases both on every way out. */
class ScopedMp3Decoder
{
public:
    // mpg123_new may give null; open() then refuses, and the destructor skips the delete.
    ScopedMp3Decoder() : handle (mpg123_new (nullptr, nullptr)) {}

    ~ScopedMp3Decoder()
    {
        // The stream is closed before its handle is deleted.
        if (opened)
            mpg123_close (handle);

        if (handle != nullptr)
            mpg123_delete (handle);
    }

    /** Opens the data for float output at the stream's own rate and channel count. */
    bool open (const juce::MemoryBlock& data)
    {
        if (handle == nullptr)
            return false;

        cursor.data = static_cast<const unsigned char*> (data.getData());
        cursor.size = (int64_t) data.getSize();

        mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);

        const long* rates = nullptr;
        size_t numRates = 0;
        mpg123_rates (&rates, &numRates);
        // Clears every allowed output format, then allows only 32-bit float, mono or stereo, at
        // each rate the library supports.
        mpg123_format_none (handle);

        for (size_t i = 0; i < numRates; ++i)
            mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

        // The cursor becomes the handle passed to both callbacks; no cleanup callback is needed
        // because the cursor is a member.
        if (mpg123_replace_reader_handle (handle, &MemoryCursor::read, &MemoryCursor::seek, nullptr) != MPG123_OK
            || mpg123_open_handle (handle, &cursor) != MPG123_OK)
            return false;

        opened = true;
        return true;
    }

    mpg123_handle* get() const noexcept { return handle; }

private:
    mpg123_handle* handle = nullptr;
    MemoryCursor cursor;
    bool opened = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedMp3Decoder)
};

bool looksLikeMp3 (const juce::MemoryBlock& data)
{
    // At least four bytes are required, though only three are examined.
    if (data.getSize() <= 3)
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data.getData());

    if (bytes[0] == 'I')
        return bytes[1] == 'D' && bytes[2] == '3';

    if (bytes[0] == 0xFF)
        return (bytes[1] & 0xE6) == 0xE2      // frame sync and Layer III
            && (bytes[1] & 0x18) != 0x08      // not the reserved version
            && (bytes[2] & 0x0C) != 0x0C;     // not the reserved sample-rate index

    return false;
}

std::optional<DecodedAudio> decodeMp3 (const juce::MemoryBlock& data, double maxSeconds)
{
    if (data.getSize() < 4 || ! looksLikeMp3 (data))
        return std::nullopt;

    ScopedMp3Decoder decoder;

    if (! decoder.open (data))
        return std::nullopt;

    long rate = 0;
    int channels = 0;
    int encoding = 0;

    // Rejects any format other than float, mono or stereo at a positive rate.
    if (mpg123_getformat (decoder.get(), &rate, &channels, &encoding) != MPG123_OK
        || (channels != 1 && channels != 2) || rate <= 0 || encoding != MPG123_ENC_FLOAT_32)
        return std::nullopt;

    // A full scan counts every frame, so the buffer is sized exactly once.
    if (mpg123_scan (decoder.get()) != MPG123_OK)
        return std::nullopt;

    // After the scan this is the exact count of samples per channel.
    const auto frames = (int64_t) mpg123_length (decoder.get());

    // For stereo the byte bound is 134217728 / 8 = 16,777,216 frames. For 30 seconds at 44,100 Hz
    // the bound is 1,323,000 frames. With the default infinite maxSeconds, the time bound never
    // applies.
    if (frames <= 0 || frames > maxSampleBytes / (channels * 4) || (double) frames > maxSeconds * (double) rate)
        return std::nullopt;

    DecodedAudio decoded;
    allocateClipAudio (decoded.audio, channels, (int) frames);

    std::array<float, scratchFloats> scratch {};
    int64_t framesRead = 0;
    bool formatJustChecked = false;

    while (framesRead < frames)
    {
        // 4,096 stereo frames fill the scratch's 32,768 bytes exactly.
        const auto wanted = (int) std::min<int64_t> (frames - framesRead, maxFramesPerRead);
        size_t bytesDone = 0;
        const int result = mpg123_read (decoder.get(), scratch.data(),
                                        (size_t) wanted * (size_t) channels * sizeof (float), &bytesDone);

        if (result == MPG123_NEW_FORMAT)
        {
            // Only a stream that keeps its rate and channel count can go on.
            long newRate = 0;
            int newChannels = 0;
            int newEncoding = 0;

            if (mpg123_getformat (decoder.get(), &newRate, &newChannels, &newEncoding) != MPG123_OK
                || newRate != rate || newChannels != channels)
                return std::nullopt;
        }
        else if (result != MPG123_OK && result != MPG123_DONE)
        {
            return std::nullopt;
        }

        // Clamped to the frames still left, so a decoder that yields more than the scanned length
        // cannot write past the buffer. 16,384 stereo bytes give 2,048 frames.
        const auto got = (int) std::min<int64_t> ((int64_t) (bytesDone / ((size_t) channels * sizeof (float))),
                                                  frames - framesRead);

        // A read that brings nothing fails, except the one that only announces the format.
        if (got == 0)
        {
            // One empty read that announces the format is allowed in a row. A second one fails, as
            // does an empty DONE before the scanned length is reached.
            if (result != MPG123_NEW_FORMAT || formatJustChecked)
                return std::nullopt;

            formatJustChecked = true;
            continue;
        }

        formatJustChecked = false;

        // Deinterleaves the batch at the write offset: in stereo, frame 3 of channel 1 is
        // scratch[7].
        for (int channel = 0; channel < channels; ++channel)
        {
            auto* destination = decoded.audio.getWritePointer (channel, (int) framesRead);

            for (int frame = 0; frame < got; ++frame)
                destination[frame] = scratch[(size_t) (frame * channels + channel)];
        }

        framesRead += got;
    }

    // The rate is set only once every frame is filled; each earlier return discards the partial
    // buffer.
    decoded.sampleRate = (double) rate;
    return decoded;
}

} // namespace talvoren

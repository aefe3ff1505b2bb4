/*
 * Adds an audio format, outside Windows, that decodes an ASF stream with FFmpeg's libraries into
 * planar floats held wholly in memory, then serves reads from those arrays. createReaderFor() gets
 * the bytes (in place from a MemoryInputStream, else by reading the stream in), checks the header
 * GUID and calls decodeAsf(). decodeAsf() feeds the bytes to the demuxer through ByteSource,
 * decodes the best audio stream and passes each frame through a resampler into StreamCollector,
 * which stops past a fixed size bound. Any failure yields no reader, and writing is not offered.
 */
#include "AsfAudioFormat.h"

#include "ClipAllocation.h"

#if ! JUCE_WINDOWS

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace talvoren
{

namespace
{
    // The GUID of the ASF header object, with which every ASF file begins.
    constexpr unsigned char asfHeaderGuid[16] = { 0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                  0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C };

    // Decoding stops at the same bound as the rest of preview decoding: 128 MiB of floats.
    constexpr size_t maxDecodedFloats = (size_t) 134217728 / sizeof (float);
    constexpr int ioBufferSize = 32768;

    /** The stream's bytes as the demuxer reads them, in place. */
    struct ByteSource
    {
        const uint8_t* data = nullptr;
        int64_t size = 0;
        int64_t position = 0;

        // Hands the demuxer up to `bytes` from the current position; e.g. size 100, position 90, a
        // 32768-byte request copies 10 and moves to 100, and the next call returns AVERROR_EOF.
        static int read (void* opaque, uint8_t* destination, int bytes)
        {
            auto& source = *static_cast<ByteSource*> (opaque);
            const auto count = (int) std::min<int64_t> (bytes, source.size - source.position);

            if (count <= 0)
                return AVERROR_EOF;

            std::memcpy (destination, source.data + source.position, (size_t) count);
            source.position += count;
            return count;
        }

        // AVSEEK_SIZE asks only for the length, and other flags are masked off whence before it
        // picks the base. E.g. size 100, position 40: SEEK_CUR +10 moves to 50, SEEK_END -100 to
        // 0, and SEEK_CUR +70 (110) returns -1 and leaves the position alone.
        static int64_t seek (void* opaque, int64_t offset, int whence)
        {
            auto& source = *static_cast<ByteSource*> (opaque);

            if ((whence & AVSEEK_SIZE) != 0)
                return source.size;

            const int64_t base = (whence & 3) == SEEK_CUR ? source.position
                               : (whence & 3) == SEEK_END ? source.size : 0;
            const int64_t target = base + offset;

            if (target < 0 || target > source.size)
                return -1;

            source.position = target;
            return target;
        }
    };

    struct IoContextDeleter
    {
        void operator() (AVIOContext* context) const
        {
            // The buffer is freed through the context, since the I/O layer may have replaced the
            // one it was given, and avio_context_free leaves the buffer allocated.
            av_freep (&context->buffer);
            avio_context_free (&context);
        }
    };

    struct FormatContextDeleter
    {
        void operator() (AVFormatContext* context) const { avformat_close_input (&context); }
    };

    struct CodecContextDeleter
    {
        void operator() (AVCodecContext* context) const { avcodec_free_context (&context); }
    };

    struct ResamplerDeleter
    {
        void operator() (SwrContext* context) const { swr_free (&context); }
    };

    struct PacketDeleter
    {
        void operator() (AVPacket* packet) const { av_packet_free (&packet); }
    };

    struct FrameDeleter
    {
        void operator() (AVFrame* frame) const { av_frame_free (&frame); }
    };

    struct DecodedStream
    {
        std::vector<std::vector<float>> channels;
        double sampleRate = 0.0;
    };

    /** Collects the decoded frames of one audio stream as planar floats. */
    class StreamCollector
    {
    public:
        StreamCollector (SwrContext& resamplerToUse, int numChannelsToUse)
            : resampler (resamplerToUse), channels ((size_t) numChannelsToUse)
        {
        }

        // Appends one frame's samples to every channel; false once the total would pass the bound
        // or conversion fails. The bound counts all channels together: with 2 channels each may
        // hold 16,777,216 samples.
        bool add (const AVFrame& frame)
        {
            const int count = frame.nb_samples;

            if (count <= 0)
                return true;

            if ((channels[0].size() + (size_t) count) * channels.size() > maxDecodedFloats)
                return false;

            const size_t start = channels[0].size();
            checkClipAllocation ((start + (size_t) count) * channels.size() * sizeof (float));
            // Each channel grows first so the converter writes straight into it; the plane
            // pointers are taken after resizing, since a resize may move the data.
            std::vector<uint8_t*> planes (channels.size());

            for (size_t channel = 0; channel < channels.size(); ++channel)
            {
                channels[channel].resize (start + (size_t) count);
                planes[channel] = reinterpret_cast<uint8_t*> (channels[channel].data() + start);
            }

            const int converted = swr_convert (&resampler, planes.data(), count,
                                               const_cast<const uint8_t**> (frame.extended_data), count);

            if (converted < 0)
                return false;

            // The channels are trimmed back to the number actually converted, which may be fewer
            // than the frame held.
            for (auto& channel : channels)
                channel.resize (start + (size_t) converted);

            return true;
        }

        std::vector<std::vector<float>> take() { return std::move (channels); }

    private:
        SwrContext& resampler;
        std::vector<std::vector<float>> channels;
    };

    // Drains every frame the decoder has ready. EAGAIN (it needs another packet) and EOF (after
    // the final flush) both end normally; any other error or a frame the collector refuses fails
    // the decode.
    bool receiveFrames (AVCodecContext& codec, AVFrame& frame, StreamCollector& collector)
    {
        for (;;)
        {
            const int result = avcodec_receive_frame (&codec, &frame);

            if (result == AVERROR (EAGAIN) || result == AVERROR_EOF)
                return true;

            if (result < 0)
                return false;

            const bool added = collector.add (frame);
            av_frame_unref (&frame);

            if (! added)
                return false;
        }
    }

    /** Decodes the first audio stream of an ASF file held in memory; nothing on any failure. */
    std::unique_ptr<DecodedStream> decodeAsf (const void* data, size_t size)
    {
        ByteSource source { static_cast<const uint8_t*> (data), (int64_t) size, 0 };

        auto* ioBuffer = static_cast<unsigned char*> (av_malloc (ioBufferSize));

        if (ioBuffer == nullptr)
            return {};

        std::unique_ptr<AVIOContext, IoContextDeleter> io (avio_alloc_context (ioBuffer, ioBufferSize, 0, &source,
                                                                               &ByteSource::read, nullptr,
                                                                               &ByteSource::seek));
        // When the context cannot be made, the buffer still belongs to this function and must be
        // freed here.
        if (io == nullptr)
        {
            av_free (ioBuffer);
            return {};
        }

        AVFormatContext* rawFormat = avformat_alloc_context();

        if (rawFormat == nullptr)
            return {};

        rawFormat->pb = io.get();
        // CUSTOM_IO keeps avformat_close_input from freeing pb, which `io` owns; `io` is declared
        // first, so it is destroyed after `format`, which still reads through it.
        rawFormat->flags |= AVFMT_FLAG_CUSTOM_IO;

        // On failure the demuxer frees the context itself.
        if (avformat_open_input (&rawFormat, nullptr, av_find_input_format ("asf"), nullptr) < 0)
            return {};

        std::unique_ptr<AVFormatContext, FormatContextDeleter> format (rawFormat);

        if (avformat_find_stream_info (format.get(), nullptr) < 0)
            return {};

        const AVCodec* decoder = nullptr;
        // Picks the demuxer's preferred audio stream and finds its decoder in one call; a negative
        // index means there is no usable audio stream.
        const int streamIndex = av_find_best_stream (format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);

        if (streamIndex < 0 || decoder == nullptr)
            return {};

        std::unique_ptr<AVCodecContext, CodecContextDeleter> codec (avcodec_alloc_context3 (decoder));

        // A positive rate and channel count are required: the collector indexes channels[0], and
        // the reader takes its rate from here.
        if (codec == nullptr
            || avcodec_parameters_to_context (codec.get(), format->streams[streamIndex]->codecpar) < 0
            || avcodec_open2 (codec.get(), decoder, nullptr) < 0
            || codec->sample_rate <= 0 || codec->ch_layout.nb_channels <= 0)
            return {};

        SwrContext* rawResampler = nullptr;

        // The resampler changes only the sample format, to planar float, keeping layout and rate,
        // so each frame converts to as many samples as it holds.
        if (swr_alloc_set_opts2 (&rawResampler, &codec->ch_layout, AV_SAMPLE_FMT_FLTP, codec->sample_rate,
                                 &codec->ch_layout, codec->sample_fmt, codec->sample_rate, 0, nullptr) < 0)
            return {};

        std::unique_ptr<SwrContext, ResamplerDeleter> resampler (rawResampler);

        if (swr_init (resampler.get()) < 0)
            return {};

        std::unique_ptr<AVPacket, PacketDeleter> packet (av_packet_alloc());
        std::unique_ptr<AVFrame, FrameDeleter> frame (av_frame_alloc());

        if (packet == nullptr || frame == nullptr)
            return {};

        StreamCollector collector (*resampler, codec->ch_layout.nb_channels);

        // Packets of other streams are read and dropped; every packet is unreferenced before the
        // next read, and a failed send or receive ends the decode with nothing.
        while (av_read_frame (format.get(), packet.get()) >= 0)
        {
            bool ok = true;

            if (packet->stream_index == streamIndex)
                ok = avcodec_send_packet (codec.get(), packet.get()) >= 0
                  && receiveFrames (*codec, *frame, collector);

            av_packet_unref (packet.get());

            if (! ok)
                return {};
        }

        // A null packet puts the decoder into draining mode, so frames it still buffers are
        // collected before the result is taken.
        if (avcodec_send_packet (codec.get(), nullptr) < 0 || ! receiveFrames (*codec, *frame, collector))
            return {};

        auto decoded = std::make_unique<DecodedStream>();
        decoded->channels = collector.take();
        decoded->sampleRate = (double) codec->sample_rate;

        // A stream that yielded no samples is refused, so the reader always has a first channel
        // with data.
        if (decoded->channels.empty() || decoded->channels[0].empty())
            return {};

        return decoded;
    }

    class AsfAudioReader : public juce::AudioFormatReader
    {
    public:
        AsfAudioReader (juce::InputStream* stream, const juce::String& name, DecodedStream decodedToUse)
            : juce::AudioFormatReader (stream, name), decoded (std::move (decodedToUse))
        {
            sampleRate = decoded.sampleRate;
            // Reports 32-bit float data, so callers pass float buffers behind the int pointers,
            // which readSamples fills by casting.
            bitsPerSample = 32;
            usesFloatingPointData = true;
            numChannels = (unsigned int) decoded.channels.size();
            lengthInSamples = (juce::int64) decoded.channels[0].size();
        }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            // This JUCE helper zeroes the part of the request past the end and lowers numSamples
            // to what remains; e.g. length 1000, start 990, 20 asked: the last 10 are cleared and
            // 10 are copied.
            clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                               startSampleInFile, numSamples, lengthInSamples);

            if (numSamples <= 0)
                return true;

            for (int channel = 0; channel < numDestChannels; ++channel)
            {
                if (destChannels[channel] == nullptr)
                    continue;

                auto* destination = reinterpret_cast<float*> (destChannels[channel]) + startOffsetInDestBuffer;

                // Destination channels beyond the stream's count are written as silence.
                if (channel < (int) decoded.channels.size())
                    std::memcpy (destination, decoded.channels[(size_t) channel].data() + startSampleInFile,
                                 (size_t) numSamples * sizeof (float));
                else
                    std::fill (destination, destination + numSamples, 0.0f);
            }

            return true;
        }

    private:
        DecodedStream decoded;
    };
}

AsfAudioFormat::AsfAudioFormat()
    : juce::AudioFormat ("Windows Media", ".wmv .asf .wm .wma")
{
}

// No fixed rates or depths are listed: the reader reports whatever the stream decodes to.
juce::Array<int> AsfAudioFormat::getPossibleSampleRates()   { return {}; }
juce::Array<int> AsfAudioFormat::getPossibleBitDepths()     { return {}; }
bool AsfAudioFormat::canDoStereo()                          { return true; }
bool AsfAudioFormat::canDoMono()                            { return true; }
bool AsfAudioFormat::isCompressed()                         { return true; }

juce::AudioFormatReader* AsfAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                          bool deleteStreamIfOpeningFails)
{
    // The stream is owned from the start, so every path out either deletes it or, through
    // refuse(), gives it back when the caller keeps its stream on failure.
    std::unique_ptr<juce::InputStream> owned (sourceStream);

    auto refuse = [&]() -> juce::AudioFormatReader*
    {
        if (! deleteStreamIfOpeningFails)
            owned.release();

        return nullptr;
    };

    if (sourceStream == nullptr)
        return refuse();

    // A decode whose memory cannot be had refuses the stream like any other failure, so that a
    // caller that keeps its stream on failure still owns it.
    try
    {
        // Data already in memory is decoded in place; any other stream is read in first.
        juce::MemoryBlock copy;
        const void* data = nullptr;
        size_t size = 0;

        // Memory streams are read from their current position, not their start; the decoded
        // samples are copied out, so the stream's bytes are needed only during decodeAsf().
        if (auto* memory = dynamic_cast<juce::MemoryInputStream*> (sourceStream))
        {
            const auto start = (size_t) memory->getPosition();
            data = static_cast<const char*> (memory->getData()) + start;
            size = memory->getDataSize() - start;
        }
        else
        {
            sourceStream->readIntoMemoryBlock (copy);
            data = copy.getData();
            size = copy.getSize();
        }

        // The header GUID is checked before anything reaches the demuxer, so other files are
        // refused cheaply.
        if (size < sizeof (asfHeaderGuid) || std::memcmp (data, asfHeaderGuid, sizeof (asfHeaderGuid)) != 0)
            return refuse();

        auto decoded = decodeAsf (data, size);

        if (decoded == nullptr)
            return refuse();

        // If constructing the reader throws, `owned` still holds the stream, and the catch refuses
        // it.
        auto reader = std::make_unique<AsfAudioReader> (owned.get(), getFormatName(), std::move (*decoded));
        owned.release();   // the reader owns it now
        return reader.release();
    }
    catch (...)
    {
        return refuse();
    }
}

// Writing is not supported; every call gives no writer.
juce::AudioFormatWriter* AsfAudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                          const juce::StringPairArray&, int)
{
    return nullptr;
}

} // namespace talvoren

#endif

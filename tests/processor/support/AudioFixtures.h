#pragma once

// Small audio files made on the fly: JUCE's writers for WAV, AIFF, FLAC and Ogg Vorbis, LAME
// for MP3 and FFmpeg for Windows Media. Shared by the tests and the benchmarks. The Windows test
// programs have the same MP3 and Windows Media files made by the test bridge, which runs this
// code on Linux (support/TestBridge.h).

#include <juce_audio_formats/juce_audio_formats.h>

#if JUCE_WINDOWS
 #include "support/TestBridge.h"
#else
 #include <lame/lame.h>

extern "C"
{
 #include <libavcodec/avcodec.h>
 #include <libavformat/avformat.h>
}
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace talvoren::fixtures
{

/** A sine of `frequency` on every channel, at 0.5 full scale. */
inline juce::AudioBuffer<float> sine (int channels, int length, double frequency, double sampleRate)
{
    juce::AudioBuffer<float> buffer (channels, length);

    for (int i = 0; i < length; ++i)
    {
        const auto value = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

        for (int channel = 0; channel < channels; ++channel)
            buffer.setSample (channel, i, value);
    }

    return buffer;
}

/** Silence with a short decaying click at every sample in `clickPositions`. */
inline juce::AudioBuffer<float> clicks (int channels, int length, const std::vector<int>& clickPositions)
{
    juce::AudioBuffer<float> buffer (channels, length);
    buffer.clear();

    for (const int start : clickPositions)
        for (int j = 0; j < 64 && start + j < length; ++j)
            for (int channel = 0; channel < channels; ++channel)
                buffer.setSample (channel, start + j, (j < 32 ? 0.9f : -0.9f) * (float) std::exp (-j / 20.0));

    return buffer;
}

/** Writes the buffer with one of JUCE's formats into memory. */
inline juce::MemoryBlock writeWith (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio,
                                    double sampleRate, int bitsPerSample = 16, int quality = 0)
{
    juce::MemoryBlock block;
    auto* stream = new juce::MemoryOutputStream (block, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, sampleRate,
                                                                             (unsigned int) audio.getNumChannels(),
                                                                             bitsPerSample, {}, quality));
    if (writer == nullptr)
    {
        delete stream;
        return {};
    }

    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    writer.reset();   // flushes and deletes the stream
    return block;
}

#if JUCE_WINDOWS
/** The audio as the Linux build's encoder below makes it, made by the test bridge from a float
    WAV file of it (no sample changes on the way). */
inline juce::MemoryBlock encodeOnBridge (const char* format, const juce::AudioBuffer<float>& audio, int sampleRate, int kbps)
{
    juce::WavAudioFormat wav;
    return testsupport::bridge::encode (format, writeWith (wav, audio, sampleRate, 32), sampleRate, kbps);
}

inline juce::MemoryBlock encodeMp3 (const juce::AudioBuffer<float>& audio, int sampleRate, int kbps = 128)
{
    return encodeOnBridge ("mp3", audio, sampleRate, kbps);
}

inline juce::MemoryBlock encodeWma (const juce::AudioBuffer<float>& audio, int sampleRate)
{
    return encodeOnBridge ("wma", audio, sampleRate, 128);
}
#else
/** Encodes the buffer (1 or 2 channels) as a constant-bit-rate MP3 with a LAME tag, so that a
    decoder that honours the tag gives back exactly the original length. */
inline juce::MemoryBlock encodeMp3 (const juce::AudioBuffer<float>& audio, int sampleRate, int kbps = 128)
{
    const int channels = audio.getNumChannels();
    const int length = audio.getNumSamples();
    std::unique_ptr<lame_global_flags, decltype (&lame_close)> lame (lame_init(), &lame_close);

    lame_set_in_samplerate (lame.get(), sampleRate);
    lame_set_out_samplerate (lame.get(), sampleRate);
    lame_set_num_channels (lame.get(), channels);
    lame_set_mode (lame.get(), channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate (lame.get(), kbps);
    lame_set_quality (lame.get(), 5);
    lame_set_bWriteVbrTag (lame.get(), 1);

    if (lame_init_params (lame.get()) < 0)
        return {};

    std::vector<unsigned char> out ((size_t) (length * 5 / 4 + 7200) * 2);
    const float* left = audio.getReadPointer (0);
    const float* right = audio.getReadPointer (channels > 1 ? 1 : 0);

    int written = lame_encode_buffer_ieee_float (lame.get(), left, right, length, out.data(), (int) out.size());

    if (written < 0)
        return {};

    const int flushed = lame_encode_flush (lame.get(), out.data() + written, (int) out.size() - written);

    if (flushed < 0)
        return {};

    written += flushed;

    // The first frame was written as a placeholder for the tag; fill it in now.
    std::vector<unsigned char> tag (2880);
    const auto tagSize = lame_get_lametag_frame (lame.get(), tag.data(), tag.size());

    if (tagSize > 0 && tagSize <= (size_t) written)
        std::copy (tag.begin(), tag.begin() + (long) tagSize, out.begin());

    return juce::MemoryBlock (out.data(), (size_t) written);
}

/** Encodes the buffer as Windows Media Audio 2 in an ASF file held in memory. */
inline juce::MemoryBlock encodeWma (const juce::AudioBuffer<float>& audio, int sampleRate)
{
    const int channels = audio.getNumChannels();
    AVFormatContext* output = nullptr;

    if (avformat_alloc_output_context2 (&output, nullptr, "asf", nullptr) < 0)
        return {};

    std::unique_ptr<AVFormatContext, decltype (&avformat_free_context)> outputOwner (output, &avformat_free_context);
    const AVCodec* codec = avcodec_find_encoder (AV_CODEC_ID_WMAV2);
    AVStream* stream = avformat_new_stream (output, nullptr);
    AVCodecContext* encoder = avcodec_alloc_context3 (codec);
    auto freeEncoder = [] (AVCodecContext* c) { avcodec_free_context (&c); };
    std::unique_ptr<AVCodecContext, decltype (freeEncoder)> encoderOwner (encoder, freeEncoder);

    encoder->sample_rate = sampleRate;
    av_channel_layout_default (&encoder->ch_layout, channels);
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->bit_rate = 128000;
    encoder->time_base = { 1, sampleRate };

    if ((output->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    // The ASF muxer writes broken packets into FFmpeg's memory buffer, so it writes a file.
    juce::TemporaryFile file (".wma");

    if (avcodec_open2 (encoder, codec, nullptr) < 0
        || avcodec_parameters_from_context (stream->codecpar, encoder) < 0
        || avio_open (&output->pb, file.getFile().getFullPathName().toRawUTF8(), AVIO_FLAG_WRITE) < 0)
        return {};

    stream->time_base = encoder->time_base;

    if (avformat_write_header (output, nullptr) < 0)
        return {};

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();

    auto drain = [&]
    {
        while (avcodec_receive_packet (encoder, packet) == 0)
        {
            av_packet_rescale_ts (packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame (output, packet);
        }
    };

    const int frameSize = encoder->frame_size;

    for (int start = 0; start < audio.getNumSamples(); start += frameSize)
    {
        frame->nb_samples = frameSize;
        frame->format = encoder->sample_fmt;
        frame->sample_rate = sampleRate;
        av_channel_layout_copy (&frame->ch_layout, &encoder->ch_layout);
        av_frame_get_buffer (frame, 0);

        const int count = std::min (frameSize, audio.getNumSamples() - start);

        for (int channel = 0; channel < channels; ++channel)
        {
            auto* plane = reinterpret_cast<float*> (frame->extended_data[channel]);
            std::fill (plane, plane + frameSize, 0.0f);
            std::copy (audio.getReadPointer (channel, start), audio.getReadPointer (channel, start) + count, plane);
        }

        frame->pts = start;
        avcodec_send_frame (encoder, frame);
        av_frame_unref (frame);
        drain();
    }

    avcodec_send_frame (encoder, nullptr);
    drain();
    av_write_trailer (output);

    avio_closep (&output->pb);
    av_frame_free (&frame);
    av_packet_free (&packet);

    juce::MemoryBlock block;
    file.getFile().loadFileAsData (block);
    return block;
}

#endif

/** The mean frequency between the first and the last rising zero crossing of x in [from, to),
    each crossing placed between its two samples. */
inline double frequencyBetween (const float* x, int from, int to, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = std::max (1, from); i < to; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (i - 1) + (double) -x[i - 1] / (double) (x[i] - x[i - 1]);

            if (first < 0.0)
                first = t;

            last = t;
            ++crossings;
        }
    }

    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

inline juce::MemoryBlock textOf (const char* text)
{
    return juce::MemoryBlock (text, std::strlen (text));
}

} // namespace talvoren::fixtures

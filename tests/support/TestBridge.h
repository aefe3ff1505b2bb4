#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace talvoren::testsupport
{

/** The test bridge: a Linux program (TestBridgeMain.cpp) that serves the Windows test programs,
    which run under wine on the same machine. It starts a local service for each of them, because
    the service is a Linux program, and encodes the MP3 and Windows Media fixtures, whose encoders
    have no Windows build here. scripts/windows-test.sh starts it and names its loopback port in
    TESSUN_TEST_BRIDGE.

    One request per connection, as a line of text:
      "service JSON\n", JSON an array of the service's extra options: the answer is
          "ok PORT PID\n" once it listens, else "error TEXT\n"; the service ends when the
          connection closes, as a child would end with its parent.
      "encode mp3|wma RATE KBPS BYTES\n" followed by a WAV file of that many bytes: the answer is
          "ok BYTES\n" and the encoded file, else "error TEXT\n". */
namespace bridge
{
    constexpr const char* addressVariable = "TESSUN_TEST_BRIDGE";

    /** Longest request or answer line; a service's failure text is cut to fit. */
    constexpr int maxLineLength = 4096;

    /** Reads up to the next "\n" (not included); nothing when the peer closed or went quiet for
        `timeoutMs`, or the line grew past maxLineLength. */
    inline std::optional<juce::String> readLine (juce::StreamingSocket& socket, int timeoutMs)
    {
        juce::MemoryOutputStream line;

        for (;;)
        {
            if (socket.waitUntilReady (true, timeoutMs) != 1)
                return std::nullopt;

            char c = 0;
            if (socket.read (&c, 1, true) != 1)
                return std::nullopt;
            if (c == '\n')
                return line.toUTF8();
            if ((int) line.getDataSize() >= maxLineLength)
                return std::nullopt;
            line.writeByte (c);
        }
    }

    inline bool readExactly (juce::StreamingSocket& socket, juce::MemoryBlock& into, size_t size, int timeoutMs)
    {
        into.setSize (size);
        size_t done = 0;

        while (done < size)
        {
            if (socket.waitUntilReady (true, timeoutMs) != 1)
                return false;
            const auto got = socket.read (static_cast<char*> (into.getData()) + done, (int) juce::jmin<size_t> (size - done, 1 << 16), false);
            if (got <= 0)
                return false;
            done += (size_t) got;
        }

        return true;
    }

    /** Writes everything, waiting up to `timeoutMs` at a time for room: an accepted socket may
        not block, and a peer under wine reads slowly. */
    inline bool writeAll (juce::StreamingSocket& socket, const void* data, size_t size, int timeoutMs = 60000)
    {
        const auto* bytes = static_cast<const char*> (data);

        while (size > 0)
        {
            if (socket.waitUntilReady (false, timeoutMs) != 1)
                return false;

            const auto written = socket.write (bytes, (int) juce::jmin<size_t> (size, 1 << 16));
            if (written <= 0)
                return false;
            bytes += written;
            size -= (size_t) written;
        }

        return true;
    }

    inline bool writeLine (juce::StreamingSocket& socket, const juce::String& line)
    {
        const auto text = line + "\n";
        return writeAll (socket, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    /** A connection to the bridge named by TESSUN_TEST_BRIDGE ("127.0.0.1:PORT"); null, with
        `error` set, when there is none. */
    std::unique_ptr<juce::StreamingSocket> connect (juce::String& error);

    /** Asks the bridge to encode the audio ("mp3" or "wma"); empty when it could not. */
    juce::MemoryBlock encode (const juce::String& format, const juce::MemoryBlock& wavFile, int sampleRate, int kbps);
}

} // namespace talvoren::testsupport

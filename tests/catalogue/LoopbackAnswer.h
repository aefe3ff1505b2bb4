#pragma once

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <winsock2.h>
#else
 #include <sys/socket.h>
#endif

namespace talvoren::testsupport
{

/** The pieces of the one-connection HTTP servers of these tests. */
namespace loopbackAnswer
{
    /** Reads the request up to the blank line after its head; the body, if any, is left. */
    inline juce::String readRequestHead (juce::StreamingSocket& client)
    {
        juce::String request;
        char c = 0;

        while (! request.endsWith ("\r\n\r\n") && client.read (&c, 1, true) == 1)
            request += c;

        return request;
    }

    /** Sends everything, or stops once the client has closed the connection (a client that stops
        reading early), without the signal that would end the test program. */
    inline bool send (juce::StreamingSocket& client, const void* data, size_t size)
    {
        // Large bodies go in pieces with a pause between, as a network delivers them. Sent at
        // once over loopback, the body keeps arriving while the client's HTTP layer is still
        // reading it in one turn, and that layer grows its buffer by each 16 KiB it receives;
        // under AddressSanitizer every growth copies the whole buffer to fresh pages, and a
        // 16 MiB body took about ten seconds.
        constexpr size_t piece = 256 * 1024;
        const auto* bytes = static_cast<const char*> (data);

        while (size > 0)
        {
           #if JUCE_WINDOWS
            // Windows raises no signal for a connection the peer has closed.
            const auto sent = ::send ((SOCKET) client.getRawSocketHandle(), bytes, (int) juce::jmin (size, piece), 0);
           #else
            const auto sent = ::send (client.getRawSocketHandle(), bytes, juce::jmin (size, piece), MSG_NOSIGNAL);
           #endif
            if (sent <= 0)
                return false;

            bytes += sent;
            size -= (size_t) sent;

            if (size > 0 && (size_t) sent == piece)
                juce::Thread::sleep (1);
        }

        return true;
    }

    inline bool send (juce::StreamingSocket& client, const juce::String& text)
    {
        return send (client, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
}

} // namespace talvoren::testsupport

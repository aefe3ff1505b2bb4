#pragma once

#include <juce_core/juce_core.h>

#include <sys/socket.h>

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
        const auto* bytes = static_cast<const char*> (data);

        while (size > 0)
        {
            const auto sent = ::send (client.getRawSocketHandle(), bytes, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;

            bytes += sent;
            size -= (size_t) sent;
        }

        return true;
    }

    inline bool send (juce::StreamingSocket& client, const juce::String& text)
    {
        return send (client, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
}

} // namespace talvoren::testsupport

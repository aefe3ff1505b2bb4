#pragma once

#include "LoopbackAnswer.h"
#include "support/Wine.h"

#include <memory>

namespace talvoren::testsupport
{

// A one-answer HTTP server on the loopback that sends the first chunk of a chunked body, waits
// until the client signals `copying` (or 5 s), and then either ends the body properly or cuts it
// in the middle of a chunk: by closing the connection, or by resetting it (the local service
// cannot cut a body without a length).
class ChunkedAnswerServer : public juce::Thread
{
public:
    enum class Ending { finished, closed, reset };

    explicit ChunkedAnswerServer (Ending bodyEnding) : juce::Thread ("chunked answer"), ending (bodyEnding)
    {
        listening = socket.createListener (0, "127.0.0.1");
        startThread();
    }

    ~ChunkedAnswerServer() override
    {
        socket.close();
        stopThread (5000);
    }

    static const char* describe (Ending ending)
    {
        return ending == Ending::finished ? "finished" : ending == Ending::closed ? "cut off, connection closed" : "cut off, connection reset";
    }

    bool isListening() const { return listening; }
    juce::URL url() const { return juce::URL ("http://127.0.0.1:" + juce::String (socket.getBoundPort()) + "/file"); }

    static constexpr int chunkBytes = 4096;
    juce::WaitableEvent copying;

private:
    void run() override
    {
        std::unique_ptr<juce::StreamingSocket> client (socket.waitForNextConnection());
        if (client == nullptr)
            return;

        loopbackAnswer::readRequestHead (*client);

        juce::String answer ("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                             "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        answer << juce::String::toHexString (chunkBytes) << "\r\n" << juce::String::repeatedString ("x", chunkBytes) << "\r\n";
        loopbackAnswer::send (*client, answer);

        copying.wait (5000);
        answer = juce::String::toHexString (chunkBytes) + "\r\n";

        if (ending == Ending::finished)
            answer << juce::String::repeatedString ("y", chunkBytes) << "\r\n0\r\n\r\n";
        else
            answer << juce::String::repeatedString ("y", chunkBytes / 2);

        loopbackAnswer::send (*client, answer);

        if (ending == Ending::reset)
        {
            // Closed with nothing left to linger: the peer gets a reset, not an end of stream.
            juce::Thread::sleep (100);
            const linger abort { 1, 0 };
           #if JUCE_WINDOWS
            ::setsockopt ((SOCKET) client->getRawSocketHandle(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*> (&abort), sizeof (abort));
           #else
            ::setsockopt (client->getRawSocketHandle(), SOL_SOCKET, SO_LINGER, &abort, sizeof (abort));
           #endif
        }

        client->close();
    }

    juce::StreamingSocket socket;
    Ending ending;
    bool listening = false;
};

/** A body cut off by a closed connection reads as a whole one under wine, whose WinINet takes
    the close for the body's end (support/Wine.h); only a reset shows there. */
inline bool cutOffBodiesPassUnseen (ChunkedAnswerServer::Ending ending)
{
    return ending == ChunkedAnswerServer::Ending::closed && runsUnderWine();
}

} // namespace talvoren::testsupport

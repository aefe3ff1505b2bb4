#pragma once

#include "LoopbackAnswer.h"

#include <memory>

namespace talvoren::testsupport
{

// A one-answer HTTP server on the loopback that sends the first chunk of a chunked body, waits
// until the client signals `copying` (or 5 s), and then either ends the body properly or closes
// the connection in the middle of a chunk (the local service cannot cut a body without a length).
class ChunkedAnswerServer : public juce::Thread
{
public:
    explicit ChunkedAnswerServer (bool finishBody) : juce::Thread ("chunked answer"), finish (finishBody)
    {
        listening = socket.createListener (0, "127.0.0.1");
        startThread();
    }

    ~ChunkedAnswerServer() override
    {
        socket.close();
        stopThread (5000);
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

        if (finish)
            answer << juce::String::repeatedString ("y", chunkBytes) << "\r\n0\r\n\r\n";
        else
            answer << juce::String::repeatedString ("y", chunkBytes / 2);

        loopbackAnswer::send (*client, answer);
        client->close();
    }

    juce::StreamingSocket socket;
    bool finish;
    bool listening = false;
};

} // namespace talvoren::testsupport

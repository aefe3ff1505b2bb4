#pragma once

#include "LoopbackAnswer.h"

#include <atomic>
#include <memory>

namespace talvoren::testsupport
{

// An HTTP server on the loopback that answers every request with the same status and bytes, for
// bodies the local service cannot send: arbitrary bytes, and JSON that
// the service's own reader and writer could not carry.
class FixedAnswerServer : public juce::Thread
{
public:
    /** Without announceLength the body runs until the connection closes; extraHeadLines (each
        ending with CR LF) go into every answer's head, a "Location" line for instance. */
    FixedAnswerServer (int answerStatus, juce::MemoryBlock answerBody, bool announceLength = true,
                       juce::String extraHeadLines = {})
        : juce::Thread ("fixed answer"), status (answerStatus), body (std::move (answerBody)), announce (announceLength),
          extraHead (std::move (extraHeadLines))
    {
        listening = socket.createListener (0, "127.0.0.1");
        startThread();
    }

    ~FixedAnswerServer() override
    {
        signalThreadShouldExit();
        socket.close();
        stopThread (5000);
    }

    bool isListening() const { return listening; }
    juce::URL url (const juce::String& path = "/answer") const
    {
        return juce::URL ("http://127.0.0.1:" + juce::String (socket.getBoundPort()) + path);
    }

    /** The number of requests answered so far. */
    int requests() const { return answered.load(); }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (socket.waitForNextConnection());
            if (client == nullptr)
                return;

            loopbackAnswer::readRequestHead (*client);

            juce::String head;
            head << "HTTP/1.1 " << status << " Answer\r\nContent-Type: application/octet-stream\r\n";
            if (announce)
                head << "Content-Length: " << (juce::int64) body.getSize() << "\r\n";
            head << extraHead << "Connection: close\r\n\r\n";
            ++answered;

            if (loopbackAnswer::send (*client, head))
                loopbackAnswer::send (*client, body.getData(), body.getSize());

            client->close();
        }
    }

    juce::StreamingSocket socket;
    const int status;
    const juce::MemoryBlock body;
    const bool announce;
    const juce::String extraHead;
    bool listening = false;
    std::atomic<int> answered { 0 };
};

} // namespace talvoren::testsupport

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

#include <sys/socket.h>

namespace talvoren::testsupport
{

// An HTTP server on the loopback that answers every request with the same status and bytes, for
// bodies the local service cannot send: arbitrary bytes, and JSON that
// the service's own reader and writer could not carry.
class FixedAnswerServer : public juce::Thread
{
public:
    /** Without announceLength the body runs until the connection closes. */
    FixedAnswerServer (int answerStatus, juce::MemoryBlock answerBody, bool announceLength = true)
        : juce::Thread ("fixed answer"), status (answerStatus), body (std::move (answerBody)), announce (announceLength)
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

            juce::String request;
            char c = 0;
            while (! request.endsWith ("\r\n\r\n") && client->read (&c, 1, true) == 1)
                request += c;

            juce::String head;
            head << "HTTP/1.1 " << status << " Answer\r\nContent-Type: application/octet-stream\r\n";
            if (announce)
                head << "Content-Length: " << (juce::int64) body.getSize() << "\r\n";
            head << "Connection: close\r\n\r\n";
            ++answered;

            if (send (*client, head.toRawUTF8(), head.getNumBytesAsUTF8()))
                send (*client, body.getData(), body.getSize());

            client->close();
        }
    }

    // Sends everything, or stops once the client has closed the connection (a client that stops
    // reading early), without the signal that would end the test program.
    static bool send (juce::StreamingSocket& client, const void* data, size_t size)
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

    juce::StreamingSocket socket;
    const int status;
    const juce::MemoryBlock body;
    const bool announce;
    bool listening = false;
    std::atomic<int> answered { 0 };
};

} // namespace talvoren::testsupport

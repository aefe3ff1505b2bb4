#pragma once

#include "LoopbackAnswer.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace talvoren::testsupport
{

// An HTTP server on the loopback that answers every request, several at once, with a 200 and a
// body of announced length that it sends 15 bytes every 100 ms: 150 bytes a second, enough to
// keep a connection's low-speed time-out quiet. It counts the answers whose client went away
// before the whole body was sent.
class TrickleAnswerServer : public juce::Thread
{
public:
    explicit TrickleAnswerServer (juce::MemoryBlock answerBody)
        : juce::Thread ("trickle answer"), body (std::move (answerBody))
    {
        listening = socket.createListener (0, "127.0.0.1");
        startThread();
    }

    ~TrickleAnswerServer() override
    {
        signalThreadShouldExit();
        stopping.signal();
        socket.close();
        stopThread (5000);

        const std::lock_guard<std::mutex> lock (answersLock);

        for (auto& answer : answers)
            answer.join();
    }

    bool isListening() const { return listening; }
    juce::URL url (const juce::String& path) const
    {
        return juce::URL ("http://127.0.0.1:" + juce::String (socket.getBoundPort()) + path);
    }

    int requests() const     { return accepted.load(); }
    int abandoned() const    { return leftEarly.load(); }

    static constexpr size_t bytesPerStep = 15;
    static constexpr int stepMs = 100;

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::shared_ptr<juce::StreamingSocket> client (socket.waitForNextConnection());
            if (client == nullptr)
                return;

            ++accepted;
            const std::lock_guard<std::mutex> lock (answersLock);
            answers.emplace_back ([this, client] { answer (*client); });
        }
    }

    void answer (juce::StreamingSocket& client)
    {
        loopbackAnswer::readRequestHead (client);

        juce::String head;
        head << "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " << (juce::int64) body.getSize()
             << "\r\nConnection: close\r\n\r\n";

        if (! loopbackAnswer::send (client, head))
            return;

        const auto* bytes = static_cast<const char*> (body.getData());

        for (size_t sent = 0; sent < body.getSize(); sent += bytesPerStep)
        {
            // A client that has closed its end fails the next send or the one after.
            if (! loopbackAnswer::send (client, bytes + sent, juce::jmin (bytesPerStep, body.getSize() - sent)))
            {
                ++leftEarly;
                return;
            }

            if (stopping.wait (stepMs))
                return;
        }
    }

    juce::StreamingSocket socket;
    const juce::MemoryBlock body;
    bool listening = false;
    juce::WaitableEvent stopping { true };
    std::atomic<int> accepted { 0 }, leftEarly { 0 };
    std::mutex answersLock;
    std::vector<std::thread> answers;
};

} // namespace talvoren::testsupport

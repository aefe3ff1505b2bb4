// The test bridge (see TestBridge.h): serves the Windows test programs running under wine with
// what only this Linux machine has, the local service and the fixture encoders.
//
//   tessun_test_bridge        prints "Listening on 127.0.0.1:PORT" and serves until it is killed
//
// Every service it starts is its child and ends with it (LocalService), so nothing outlives
// the script that started the bridge.

#include "LocalService.h"
#include "TestBridge.h"
#include "processor/support/AudioFixtures.h"

#include <cstdio>
#include <memory>
#include <thread>

namespace talvoren::testsupport
{
namespace
{
// A Windows test program holds its service for a whole suite; a request line comes at once.
constexpr int requestTimeoutMs = 30000;
constexpr int bodyTimeoutMs = 60000;
constexpr juce::int64 maxWavBytes = 64 * 1024 * 1024;

void startService (juce::StreamingSocket& client, const juce::String& optionsJson)
{
    juce::StringArray options;
    const auto parsed = juce::JSON::parse (optionsJson);
    if (auto* list = parsed.getArray())
        for (const auto& option : *list)
            options.add (option.toString());

    LocalService service (options);

    if (! service.isRunning())
    {
        bridge::writeLine (client, "error " + service.startupError().substring (0, bridge::maxLineLength - 16)
                                                  .replaceCharacter ('\n', ' '));
        return;
    }

    if (! bridge::writeLine (client, "ok " + juce::String (service.port()) + " " + juce::String (service.processId())))
        return;

    // Held until the test program closes the connection, or ends.
    for (;;)
    {
        char c = 0;
        if (client.waitUntilReady (true, -1) < 0 || client.read (&c, 1, false) <= 0)
            return;
    }
}

juce::MemoryBlock encodeWav (const juce::MemoryBlock& wav, const juce::String& format, int sampleRate, int kbps)
{
    juce::WavAudioFormat wavFormat;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wavFormat.createReaderFor (new juce::MemoryInputStream (wav, false), true));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > (1 << 26))
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, true))
        return {};

    if (format == "mp3")
        return fixtures::encodeMp3 (audio, sampleRate, kbps);
    if (format == "wma")
        return fixtures::encodeWma (audio, sampleRate);
    return {};
}

void encode (juce::StreamingSocket& client, const juce::StringArray& words)
{
    const auto size = words[4].getLargeIntValue();
    juce::MemoryBlock wav;

    if (size <= 0 || size > maxWavBytes || ! bridge::readExactly (client, wav, (size_t) size, bodyTimeoutMs))
    {
        bridge::writeLine (client, "error no WAV file of the announced size came");
        return;
    }

    const auto encoded = encodeWav (wav, words[1], words[2].getIntValue(), words[3].getIntValue());
    if (encoded.isEmpty())
    {
        bridge::writeLine (client, "error the audio could not be encoded as " + words[1]);
        return;
    }

    if (bridge::writeLine (client, "ok " + juce::String ((juce::int64) encoded.getSize())))
        bridge::writeAll (client, encoded.getData(), encoded.getSize());
}

void serve (std::unique_ptr<juce::StreamingSocket> client)
{
    const auto request = bridge::readLine (*client, requestTimeoutMs);
    if (! request)
        return;

    if (request->startsWith ("service "))
        return startService (*client, request->fromFirstOccurrenceOf (" ", false, false));

    const auto words = juce::StringArray::fromTokens (*request, " ", {});
    if (words.size() == 5 && words[0] == "encode")
        return encode (*client, words);

    bridge::writeLine (*client, "error unknown request");
}
} // namespace
} // namespace talvoren::testsupport

int main()
{
    juce::StreamingSocket listener;
    if (! listener.createListener (0, "127.0.0.1"))
    {
        std::fprintf (stderr, "tessun_test_bridge: no loopback port to listen on\n");
        return 1;
    }

    std::printf ("Listening on 127.0.0.1:%d\n", listener.getBoundPort());
    std::fflush (stdout);

    for (;;)
    {
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
        if (client == nullptr)
            continue;

        std::thread (talvoren::testsupport::serve, std::move (client)).detach();
    }
}

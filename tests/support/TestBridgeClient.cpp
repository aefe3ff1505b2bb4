/*
 * The client side of the test bridge for the Windows test programs: connect takes the loopback
 * port from the environment and opens one socket per request, and encode uses it to send the
 * request line and the WAV bytes, wait for "ok BYTES" and then read exactly that many bytes. Every
 * failure in encode ends in an empty block, with no reason kept.
 */
#include "TestBridge.h"

#include <cstdlib>

namespace talvoren::testsupport::bridge
{
namespace
{
// The bridge answers an encoding at once, but a service's start may take as long as two of
// its tries on a busy machine.
constexpr int connectTimeoutMs = 10000;
constexpr int answerTimeoutMs = 300000;
} // namespace

std::unique_ptr<juce::StreamingSocket> connect (juce::String& error)
{
    const auto* address = std::getenv (addressVariable);
    // An unset variable becomes an empty text, which fails the check below.
    const auto text = juce::String (address != nullptr ? address : "");

    // Loopback only: the tests never talk to another machine.
    if (! text.startsWith ("127.0.0.1:") || text.fromFirstOccurrenceOf (":", false, false).getIntValue() <= 0)
    {
        error = juce::String (addressVariable) + " names no loopback port ('" + text
              + "'): run the Windows tests through scripts/windows-test.sh";
        return nullptr;
    }

    auto socket = std::make_unique<juce::StreamingSocket>();
    if (! socket->connect ("127.0.0.1", text.fromFirstOccurrenceOf (":", false, false).getIntValue(), connectTimeoutMs))
    {
        error = "the test bridge at " + text + " did not answer";
        return nullptr;
    }

    return socket;
}

juce::MemoryBlock encode (const juce::String& format, const juce::MemoryBlock& wavFile, int sampleRate, int kbps)
{
    juce::String error;
    auto socket = connect (error);
    if (socket == nullptr)
        return {};

    juce::String request;
    request << "encode " << format << " " << sampleRate << " " << kbps << " " << (juce::int64) wavFile.getSize();

    // The WAV bytes follow the request line at once, with no answer in between.
    if (! writeLine (*socket, request) || ! writeAll (*socket, wavFile.getData(), wavFile.getSize()))
        return {};

    const auto answer = readLine (*socket, answerTimeoutMs);
    if (! answer || ! answer->startsWith ("ok "))
        return {};

    // The size is the text after the first space, so "ok 5120" gives 5120; a missing, non-numeric
    // or zero size counts as failure.
    const auto size = answer->fromFirstOccurrenceOf (" ", false, false).getLargeIntValue();
    juce::MemoryBlock encoded;
    if (size <= 0 || ! readExactly (*socket, encoded, (size_t) size, answerTimeoutMs))
        return {};

    return encoded;
}

} // namespace talvoren::testsupport::bridge

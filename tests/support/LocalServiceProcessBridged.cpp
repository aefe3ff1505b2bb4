#include "LocalServiceProcess.h"

#include "TestBridge.h"

namespace talvoren::testsupport
{
namespace
{
// The bridge answers once the service listens, which it gives two tries of two minutes.
constexpr int startAnswerTimeoutMs = 300000;

/** A service that the test bridge started for this process. The bridge ends it when this
    connection closes: when the test lets go of it, and when the process ends in any way, since
    the system closes its sockets then. */
class BridgedService : public LocalServiceProcess
{
public:
    BridgedService (std::unique_ptr<juce::StreamingSocket> connection, int servicePid)
        : socket (std::move (connection)), pid (servicePid) {}

    ~BridgedService() override { socket->close(); }

    int processId() const override { return pid; }

private:
    std::unique_ptr<juce::StreamingSocket> socket;
    const int pid;
};
} // namespace

std::unique_ptr<LocalServiceProcess> LocalServiceProcess::start (const juce::StringArray& extraArguments,
                                                                 int& port, juce::String& error)
{
    port = 0;
    auto socket = bridge::connect (error);
    if (socket == nullptr)
        return nullptr;

    juce::Array<juce::var> options;
    for (const auto& argument : extraArguments)
        options.add (argument);
    const auto request = "service " + juce::JSON::toString (juce::var (options), true);

    if (! bridge::writeLine (*socket, request))
    {
        error = "the test bridge took no request";
        return nullptr;
    }

    const auto answer = bridge::readLine (*socket, startAnswerTimeoutMs);
    if (! answer)
    {
        error = "the test bridge gave no answer";
        return nullptr;
    }

    const auto words = juce::StringArray::fromTokens (*answer, " ", {});
    if (words.size() != 3 || words[0] != "ok" || words[1].getIntValue() <= 0)
    {
        error = "the test bridge: " + answer->fromFirstOccurrenceOf ("error ", false, false);
        return nullptr;
    }

    port = words[1].getIntValue();
    return std::make_unique<BridgedService> (std::move (socket), words[2].getIntValue());
}

} // namespace talvoren::testsupport

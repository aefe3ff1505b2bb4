#include "LocalService.h"

namespace talvoren::testsupport
{

struct LocalService::Process
{
    juce::ChildProcess child;
};

namespace
{
// Start-up reads the child's output until its address line; a service that never says it is
// listening is given this long before the tests report it as missing.
constexpr int startupLimitMs = 20000;

int parseListeningPort (const juce::String& output)
{
    auto line = output.fromFirstOccurrenceOf ("Listening on http://127.0.0.1:", false, false);
    if (line.isEmpty() || ! line.containsChar ('\n'))
        return 0;
    return line.upToFirstOccurrenceOf ("\n", false, false).trim().getIntValue();
}
} // namespace

juce::String LocalService::binaryPath()
{
#ifdef TESSUN_SERVICE_BINARY
    return TESSUN_SERVICE_BINARY;
#else
    return {};
#endif
}

LocalService::LocalService (const juce::StringArray& extraArguments)
{
    auto binary = binaryPath();
    if (binary.isEmpty() || ! juce::File (binary).existsAsFile())
    {
        error = "The local service binary is not built: '" + binary + "'";
        return;
    }

    juce::StringArray arguments { binary, "--port", "0" };
    arguments.addArray (extraArguments);

    auto started = std::make_unique<Process>();
    if (! started->child.start (arguments, juce::ChildProcess::wantStdOut))
    {
        error = "The local service could not be started.";
        return;
    }

    // The address line is the first thing on stdout; read it byte by byte so that nothing
    // after it is consumed.
    juce::String output;
    auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) startupLimitMs;
    while (listeningPort == 0 && juce::Time::getMillisecondCounter() < deadline)
    {
        char c = 0;
        if (started->child.readProcessOutput (&c, 1) != 1)
        {
            if (! started->child.isRunning())
                break;
            juce::Thread::sleep (5);
            continue;
        }
        output += juce::String::charToString ((juce::juce_wchar) (unsigned char) c);
        listeningPort = parseListeningPort (output);
    }

    if (listeningPort == 0)
    {
        error = "The local service did not start listening. Output: " + output;
        started->child.kill();
        return;
    }

    process = std::move (started);
}

LocalService::~LocalService()
{
    if (process != nullptr)
    {
        process->child.kill();
        process->child.waitForProcessToFinish (5000);
    }
}

bool LocalService::isRunning() const { return process != nullptr && listeningPort > 0; }
juce::String LocalService::startupError() const { return error; }
int LocalService::port() const { return listeningPort; }
juce::String LocalService::origin() const { return "http://127.0.0.1:" + juce::String (listeningPort); }
juce::URL LocalService::baseUrl() const { return juce::URL (origin()); }

juce::var LocalService::control (const juce::String& method, const juce::String& path,
                                 const juce::var& body, int* status)
{
    const bool post = method == "POST";
    juce::URL url (origin() + path);
    if (post)
        url = url.withPOSTData (body.isVoid() ? juce::String() : juce::JSON::toString (body, true));

    int answerStatus = 0;
    auto options = juce::URL::InputStreamOptions (post ? juce::URL::ParameterHandling::inPostData
                                                       : juce::URL::ParameterHandling::inAddress)
                       .withConnectionTimeoutMs (10000)
                       .withNumRedirectsToFollow (0)
                       .withStatusCode (&answerStatus)
                       .withHttpRequestCmd (post ? "POST" : "GET")
                       .withExtraHeaders (post ? "Content-Type: application/json\r\n" : "");

    juce::var answer;
    if (auto stream = url.createInputStream (options))
        answer = juce::JSON::parse (stream->readEntireStreamAsString());

    if (status != nullptr)
        *status = answerStatus;
    return answer;
}

bool LocalService::reset()
{
    int status = 0;
    control ("POST", "/__test/reset", {}, &status);
    return status == 200;
}

bool LocalService::setFault (const juce::var& fault)
{
    int status = 0;
    control ("POST", "/__test/fault", fault, &status);
    return status == 200;
}

bool LocalService::setFault (const juce::String& path, int status, const juce::String& body,
                             const juce::var& json)
{
    auto fault = std::make_unique<juce::DynamicObject>();
    fault->setProperty ("path", path);
    fault->setProperty ("status", status);
    fault->setProperty ("body", body);
    if (body == "json")
        fault->setProperty ("json", json);
    return setFault (juce::var (fault.release()));
}

bool LocalService::clearFaults()
{
    int status = 0;
    control ("POST", "/__test/faults/clear", {}, &status);
    return status == 200;
}

juce::var LocalService::requests (const juce::String& pathFilter)
{
    auto path = juce::String ("/__test/requests");
    if (pathFilter.isNotEmpty())
        path << "?path=" << juce::URL::addEscapeChars (pathFilter, true);
    return control ("GET", path).getProperty ("requests", juce::var());
}

juce::StringArray LocalService::pairValues (const juce::var& pairs, const juce::String& name)
{
    juce::StringArray values;
    if (auto* list = pairs.getArray())
        for (const auto& pair : *list)
            if (pair.size() == 2 && pair[0].toString().equalsIgnoreCase (name))
                values.add (pair[1].toString());
    return values;
}

} // namespace talvoren::testsupport

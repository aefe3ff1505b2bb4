/*
 * Starts the catalogue service as a child process and talks to it over loopback HTTP. The
 * constructor calls LocalServiceProcess::start up to twice and keeps each failure text; after a
 * failure the port is zeroed, so isRunning and port report that no service runs. Every control
 * call goes through control(), which sends a GET or a JSON POST to a /__test/ path. The reset,
 * fault and release helpers count only a 200 answer as success.
 */
#include "LocalService.h"

#include "LocalServiceProcess.h"

namespace talvoren::testsupport
{

namespace
{
// A busy machine with sanitizers can take tens of seconds to start the service; a service that
// does not start listening is given one more try before the tests report it as missing.
constexpr int startupAttempts = 2;
} // namespace

// Empty when the build defines no TESSUN_SERVICE_BINARY.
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
    // A second start is safe: the first process is gone and port 0 gives a new port.
    juce::StringArray failures;
    // Stops at the first attempt that returns a process, so a good start is never repeated.
    for (int attempt = 0; attempt < startupAttempts && process == nullptr; ++attempt)
    {
        juce::String failure;
        process = LocalServiceProcess::start (extraArguments, listeningPort, failure);
        if (process == nullptr)
            failures.add (failure);
    }

    if (process == nullptr)
    {
        // Clears whatever start left in the port, so isRunning is false and origin() names port 0.
        // Two failures "A" and "B" give "...listening: A; tried again: B".
        listeningPort = 0;
        error = "The local service did not start listening: " + failures.joinIntoString ("; tried again: ");
    }
}

LocalService::~LocalService() = default;

// Needs both a live process and a positive port.
bool LocalService::isRunning() const { return process != nullptr && listeningPort > 0; }
juce::String LocalService::startupError() const { return error; }
int LocalService::port() const { return listeningPort; }
int LocalService::processId() const { return process != nullptr ? process->processId() : 0; }
juce::String LocalService::origin() const { return "http://127.0.0.1:" + juce::String (listeningPort); }
juce::URL LocalService::baseUrl() const { return juce::URL (origin()); }

juce::var LocalService::control (const juce::String& method, const juce::String& path,
                                 const juce::var& body, int* status)
{
    // Any method other than "POST" is sent as a GET.
    const bool post = method == "POST";
    juce::URL url (origin() + path);
    // A void body posts an empty string; any other body is posted as one-line JSON.
    if (post)
        url = url.withPOSTData (body.isVoid() ? juce::String() : juce::JSON::toString (body, true));

    // Stays 0 when no connection is made, so the boolean helpers that compare with 200 return
    // false.
    int answerStatus = 0;
    auto options = juce::URL::InputStreamOptions (post ? juce::URL::ParameterHandling::inPostData
                                                       : juce::URL::ParameterHandling::inAddress)
                       .withConnectionTimeoutMs (10000)
                       .withNumRedirectsToFollow (0)
                       .withStatusCode (&answerStatus)
                       .withHttpRequestCmd (post ? "POST" : "GET")
                       .withExtraHeaders (post ? "Content-Type: application/json\r\n" : "");

    juce::var answer;
    // With no stream, or an answer that is not JSON, the result stays void.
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
    // The var takes ownership of the object through release() below.
    auto fault = std::make_unique<juce::DynamicObject>();
    fault->setProperty ("path", path);
    fault->setProperty ("status", status);
    fault->setProperty ("body", body);
    // The "json" key is sent only for the "json" body kind.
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

bool LocalService::holdRequests (const juce::String& path, const juce::var& fault)
{
    // Clones the caller's object so it is left unchanged; "path", "hold" and "delay_ms" below
    // overwrite any keys of the same name. A non-object fault becomes an empty object.
    auto held = fault.isObject() ? fault.clone() : juce::var (new juce::DynamicObject());
    held.getDynamicObject()->setProperty ("path", path);
    held.getDynamicObject()->setProperty ("hold", true);
    // 120000 ms is the two-minute upper bound on a hold.
    held.getDynamicObject()->setProperty ("delay_ms", 120000);
    return setFault (held);
}

bool LocalService::releaseHeld (const juce::String& faultPath)
{
    juce::var body;
    // An empty path sends no body, which releases the holds of every path.
    if (faultPath.isNotEmpty())
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("path", faultPath);
        body = juce::var (object.release());
    }

    int status = 0;
    control ("POST", "/__test/faults/release", body, &status);
    return status == 200;
}

juce::var LocalService::requests (const juce::String& pathFilter)
{
    auto path = juce::String ("/__test/requests");
    // The filter is escaped, so a trailing "*" or other characters reach the service as a single
    // query value.
    if (pathFilter.isNotEmpty())
        path << "?path=" << juce::URL::addEscapeChars (pathFilter, true);
    // A failed call or an answer without "requests" gives a void var.
    return control ("GET", path).getProperty ("requests", juce::var());
}

juce::StringArray LocalService::pairValues (const juce::var& pairs, const juce::String& name)
{
    juce::StringArray values;
    // A pairs value that is not an array gives an empty list; entries that are not exactly two
    // elements long are skipped.
    if (auto* list = pairs.getArray())
        for (const auto& pair : *list)
            if (pair.size() == 2 && pair[0].toString().equalsIgnoreCase (name))
                values.add (pair[1].toString());
    return values;
}

} // namespace talvoren::testsupport

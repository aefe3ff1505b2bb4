#include "LocalService.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace talvoren::testsupport
{

namespace
{
// A busy machine with sanitizers can take tens of seconds to start the service; a service that
// never says it is listening is given this long, and one more try, before the tests report it
// as missing.
constexpr int startupLimitMs = 120000;
constexpr int startupAttempts = 2;

int parseListeningPort (const juce::String& output)
{
    auto line = output.fromFirstOccurrenceOf ("Listening on http://127.0.0.1:", false, false);
    if (line.isEmpty() || ! line.containsChar ('\n'))
        return 0;
    return line.upToFirstOccurrenceOf ("\n", false, false).trim().getIntValue();
}

} // namespace

/** The service as a child that the kernel kills when this test process ends in any way: a test
    that fails, crashes or is killed by CTest leaves no service behind. The child is started
    with fork and exec because juce::ChildProcess has no hook between the two. */
struct LocalService::Process
{
    ~Process()
    {
        if (outputFd >= 0)
            ::close (outputFd);

        if (pid > 0)
        {
            ::kill (pid, SIGKILL);
            int status = 0;
            while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
        }
    }

    bool start (const juce::StringArray& arguments)
    {
        int fds[2];
        if (::pipe2 (fds, O_CLOEXEC) != 0)
            return false;

        std::vector<std::string> owned;
        for (const auto& argument : arguments)
            owned.push_back (argument.toStdString());
        std::vector<char*> argv;
        for (auto& argument : owned)
            argv.push_back (argument.data());
        argv.push_back (nullptr);

        // Its diagnostics go nowhere, as with juce::ChildProcess without wantStdErr.
        const auto quiet = ::open ("/dev/null", O_WRONLY | O_CLOEXEC);
        const auto parent = ::getpid();
        pid = ::fork();

        if (pid == 0)
        {
            // Only async-signal-safe calls between fork and exec: the parent has threads.
            ::prctl (PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit (127);
            ::dup2 (fds[1], STDOUT_FILENO);
            if (quiet >= 0)
                ::dup2 (quiet, STDERR_FILENO);
            ::execv (argv[0], argv.data());
            ::_exit (127);
        }

        ::close (fds[1]);
        if (quiet >= 0)
            ::close (quiet);

        if (pid < 0)
        {
            ::close (fds[0]);
            return false;
        }

        outputFd = fds[0];
        return true;
    }

    /** One byte of the child's output: 1, 0 once the child closed it, -1 when none came in time. */
    int readByte (char& c, int timeoutMs)
    {
        pollfd poller { outputFd, POLLIN, 0 };
        const auto ready = ::poll (&poller, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            return -1;
        if (ready <= 0)
            return ready < 0 ? 0 : -1;
        const auto got = ::read (outputFd, &c, 1);
        return got == 1 ? 1 : (got < 0 && errno == EINTR ? -1 : 0);
    }

    /** Starts the service and reads its output up to the address line; nothing after it is read. */
    static std::unique_ptr<Process> startListening (const juce::StringArray& arguments, int& port,
                                                    juce::String& error)
    {
        auto started = std::make_unique<Process>();
        if (! started->start (arguments))
        {
            error = "the local service could not be started";
            return nullptr;
        }

        juce::String output;
        const auto startTime = juce::Time::getMillisecondCounter();
        port = 0;

        for (;;)
        {
            const auto waited = (int) (juce::Time::getMillisecondCounter() - startTime);
            if (waited >= startupLimitMs)
            {
                error = "the local service named no port within " + juce::String (startupLimitMs / 1000) + " s";
                break;
            }

            char c = 0;
            const auto got = started->readByte (c, startupLimitMs - waited);
            if (got == 0)
            {
                error = "the local service exited before it named its port";
                break;
            }
            if (got < 0)
                continue;

            output += juce::String::charToString ((juce::juce_wchar) (unsigned char) c);
            if ((port = parseListeningPort (output)) > 0)
                return started;
        }

        error << " (output: '" << output.trimEnd() << "')";
        return nullptr;
    }

    pid_t pid = -1;
    int outputFd = -1;
};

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

    // A second start is safe: the first process is gone and port 0 gives a new port.
    juce::StringArray failures;
    for (int attempt = 0; attempt < startupAttempts && process == nullptr; ++attempt)
    {
        juce::String failure;
        process = Process::startListening (arguments, listeningPort, failure);
        if (process == nullptr)
            failures.add (failure);
    }

    if (process == nullptr)
    {
        listeningPort = 0;
        error = "The local service did not start listening: " + failures.joinIntoString ("; tried again: ");
    }
}

LocalService::~LocalService() = default;

bool LocalService::isRunning() const { return process != nullptr && listeningPort > 0; }
juce::String LocalService::startupError() const { return error; }
int LocalService::port() const { return listeningPort; }
int LocalService::processId() const { return process != nullptr ? (int) process->pid : 0; }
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

bool LocalService::holdRequests (const juce::String& path, const juce::var& fault)
{
    auto held = fault.isObject() ? fault.clone() : juce::var (new juce::DynamicObject());
    held.getDynamicObject()->setProperty ("path", path);
    held.getDynamicObject()->setProperty ("hold", true);
    held.getDynamicObject()->setProperty ("delay_ms", 120000);
    return setFault (held);
}

bool LocalService::releaseHeld (const juce::String& faultPath)
{
    juce::var body;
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

#include "LocalServiceProcess.h"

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
// never says it is listening is given this long (and LocalService one more try).
constexpr int startupLimitMs = 120000;

int parseListeningPort (const juce::String& output)
{
    auto line = output.fromFirstOccurrenceOf ("Listening on http://127.0.0.1:", false, false);
    if (line.isEmpty() || ! line.containsChar ('\n'))
        return 0;
    return line.upToFirstOccurrenceOf ("\n", false, false).trim().getIntValue();
}

/** The service as a child that the kernel kills when this test process ends in any way: a test
    that fails, crashes or is killed by CTest leaves no service behind. The child is started
    with fork and exec because juce::ChildProcess has no hook between the two. */
class ChildService : public LocalServiceProcess
{
public:
    ~ChildService() override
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
    static std::unique_ptr<ChildService> startListening (const juce::StringArray& arguments, int& port,
                                                    juce::String& error)
    {
        auto started = std::make_unique<ChildService>();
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

    int processId() const override { return (int) pid; }

private:
    pid_t pid = -1;
    int outputFd = -1;
};

} // namespace


std::unique_ptr<LocalServiceProcess> LocalServiceProcess::start (const juce::StringArray& extraArguments,
                                                                 int& port, juce::String& error)
{
    const auto binary = LocalService::binaryPath();
    if (binary.isEmpty() || ! juce::File (binary).existsAsFile())
    {
        error = "the local service binary is not built: '" + binary + "'";
        return nullptr;
    }

    juce::StringArray arguments { binary, "--port", "0" };
    arguments.addArray (extraArguments);
    return ChildService::startListening (arguments, port, error);
}

} // namespace talvoren::testsupport

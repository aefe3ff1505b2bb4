#include "LocalService.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace talvoren::testsupport
{
namespace
{
// Set in the copy of this test program that plays the test process to be killed.
constexpr const char* helperMarker = "TESSUN_SERVICE_LIFETIME_HELPER";
constexpr int helperLimitMs = 280000;

bool processIsGone (int pid)
{
    // A killed child that nothing has reaped yet is a zombie: it no longer runs.
    auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    return stat.isEmpty() || stat.fromLastOccurrenceOf (")", false, false).trimStart().startsWithChar ('Z');
}

/** Starts this test program again with only this test and the marker set; its output comes
    through `output`. */
pid_t startHelper (int& output)
{
    int fds[2];
    if (::pipe (fds) != 0)
        return -1;

    std::vector<std::string> environment;
    for (auto** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp (*entry, "TESSUN_OWN_DISPLAY=", 19) != 0)
            environment.emplace_back (*entry);
    environment.push_back (std::string (helperMarker) + "=1");
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back (entry.data());
    envp.push_back (nullptr);

    auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    std::string filter = "--gtest_filter=" + std::string (::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name())
                         + "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    char* argv[] = { self.data(), filter.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose (&actions, fds[0]);
    posix_spawn_file_actions_addclose (&actions, fds[1]);

    pid_t pid = -1;
    if (posix_spawn (&pid, self.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);

    ::close (fds[1]);
    output = fds[0];
    return pid;
}

/** Reads the helper's output until it names its service's process id, or it ends. */
int readServiceProcessId (int output)
{
    std::string text;
    const auto start = juce::Time::getMillisecondCounter();

    while ((int) (juce::Time::getMillisecondCounter() - start) < helperLimitMs)
    {
        pollfd poller { output, POLLIN, 0 };
        if (::poll (&poller, 1, 1000) <= 0)
            continue;

        char buffer[256];
        const auto got = ::read (output, buffer, sizeof (buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append (buffer, (size_t) got);

        const auto at = text.find ("service process ");
        if (at != std::string::npos && text.find ('\n', at) != std::string::npos)
            return std::atoi (text.c_str() + at + 16);
    }

    return 0;
}
} // namespace

// A test process that fails, crashes or is killed by CTest's time-out runs no destructor; its
// local service must end with it all the same.
TEST (LocalServiceLifetime, AKilledTestProcessLeavesNoServiceBehind)
{
    if (std::getenv (helperMarker) != nullptr)
    {
        LocalService service;
        ASSERT_TRUE (service.isRunning()) << service.startupError();
        std::printf ("service process %d\n", service.processId());
        std::fflush (stdout);
        for (;;)
            ::pause();
    }

    int output = -1;
    const auto helper = startHelper (output);
    ASSERT_GT (helper, 0);

    const auto service = readServiceProcessId (output);
    ::close (output);
    ::kill (helper, SIGKILL);
    int status = 0;
    while (::waitpid (helper, &status, 0) < 0 && errno == EINTR) {}

    ASSERT_GT (service, 0) << "the helper did not start a service";

    const auto start = juce::Time::getMillisecondCounter();
    while (! processIsGone (service) && juce::Time::getMillisecondCounter() - start < 60000)
        juce::Thread::sleep (10);

    EXPECT_TRUE (processIsGone (service)) << "service process " << service << " outlived its test process";

    if (! processIsGone (service))
        ::kill (service, SIGKILL);
}

} // namespace talvoren::testsupport

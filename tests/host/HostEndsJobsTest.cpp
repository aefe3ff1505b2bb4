// A host that deletes the plug-in with its window open while the window's jobs wait on the
// network: the deletion waits for them, cut short, so that the module could be unloaded right
// after it. The bundle is pointed at a local service of this test's own (a loopback build takes
// its origin from TESSUN_TEST_SERVICE_ORIGIN); the service holds its answers back for a minute.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <tlhelp32.h>
#endif

#include "HostedBundle.h"
#include "support/Environment.h"
#include "support/LocalService.h"
#include "support/MessagePump.h"
#include "support/Wine.h"

namespace
{
using talvoren::testsupport::LocalService;
using talvoren::testsupport::pumpUntil;

int threadsOfThisProcess()
{
   #if JUCE_WINDOWS
    const auto snapshot = ::CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;

    int count = 0;
    THREADENTRY32 entry {};
    entry.dwSize = sizeof (entry);

    for (auto more = ::Thread32First (snapshot, &entry); more; more = ::Thread32Next (snapshot, &entry))
        count += entry.th32OwnerProcessID == ::GetCurrentProcessId() ? 1 : 0;

    ::CloseHandle (snapshot);
    return count;
   #else
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
   #endif
}

int loggedRequests (LocalService& service, const juce::String& path, bool unansweredOnly)
{
    int count = 0;

    const auto logged = service.requests (path);

    for (const auto& request : *logged.getArray())
        count += ! unansweredOnly || request["status"].isVoid() ? 1 : 0;

    return count;
}

class HostEndsJobs : public HostedBundleTest
{
protected:
    /** A new instance, talking to this service, with its window open on the desktop as a host
        shows it. */
    void open (LocalService& service)
    {
        talvoren::testsupport::setEnvironmentVariable ("TESSUN_TEST_SERVICE_ORIGIN", service.origin());
        juce::String error;
        instance = format().createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        editor.reset (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
    }

    /** Closes the window and deletes the instance; the time the deletion took, in ms. */
    double closeAndDelete()
    {
        editor.reset();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        instance.reset();
        return juce::Time::getMillisecondCounterHiRes() - start;
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F (HostEndsJobs, DeletingTheInstanceWithItsWindowOpenEndsEveryJobPromptly)
{
    const juce::String search = "/api/v1/samples/search/", filters = "/api/v1/samples/search/filters/",
                       artwork = "/media/artwork/*";

    // Once through with a quick service: whatever the module keeps for good is made now.
    {
        LocalService quick;
        ASSERT_TRUE (quick.isRunning()) << quick.startupError();
        open (quick);
        ASSERT_TRUE (pumpUntil ([&] { return loggedRequests (quick, search, false) > 0
                                             && loggedRequests (quick, artwork, false) > 0
                                             && loggedRequests (quick, "*", true) == 0; }, 30000))
            << juce::JSON::toString (quick.requests());
        talvoren::testsupport::pumpFor (1000);
        closeAndDelete();
        talvoren::testsupport::pumpFor (500);
    }

    const auto threadsAfterQuickRun = threadsOfThisProcess();

    // Every answer but the search's held back for a minute; the search brings rows whose artwork
    // is held back too.
    LocalService slow ({ "--fault", "/media/*,delay_ms=60000", "--fault", filters + ",delay_ms=60000",
                         "--fault", "/api/v1/tessun/*,delay_ms=60000" });
    ASSERT_TRUE (slow.isRunning()) << slow.startupError();
    open (slow);

    ASSERT_TRUE (pumpUntil ([&] { return loggedRequests (slow, artwork, true) >= 2
                                         && loggedRequests (slow, filters, true) == 1; }, 30000))
        << juce::JSON::toString (slow.requests());
    EXPECT_GT (threadsOfThisProcess(), threadsAfterQuickRun);

    const auto deletionMs = closeAndDelete();

    // The shortest of the network's time-outs is the artwork's 10 s.
    EXPECT_LT (deletionMs, 10000.0);
    // Closing a request's handle cancels what waits on it, on Windows as on Linux; wine's WinINet
    // lets a wait go on until the service answers (support/Wine.h), so there the threads end later.
    if (! talvoren::testsupport::runsUnderWine())
        EXPECT_LE (threadsOfThisProcess(), threadsAfterQuickRun) << "a job thread outlived the instance";
}

} // namespace

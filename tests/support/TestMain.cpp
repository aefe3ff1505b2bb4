// The X headers come with JUCE's X11 helpers; no other JUCE header may come first.
#if defined (__linux__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "catalogue/CredentialStore.h"
#include "jobs/BackgroundJob.h"

#include <cstdio>
#include <string>

#if ! JUCE_WINDOWS
 #include "support/OwnDisplay.h"
#endif

namespace
{
/** "--read-credential TARGET": prints the bytes of the stored entry of that target name in
    hexadecimal ("-" when there is none), as the next process of a host would find it, for the
    stored-token tests (TokenStoreTest). */
int printStoredCredential (const char* target)
{
    const auto token = talvoren::readCredential (juce::String::fromUTF8 (target));
    const auto utf8 = token.toUTF8();
    std::printf ("%s\n", token.isEmpty() ? "-" : juce::String::toHexString (utf8.getAddress(), (int) utf8.sizeInBytes() - 1, 0).toRawUTF8());
    return 0;
}

#if JUCE_WINDOWS
/** The Windows test programs save downloads and credentials in the user's profile, which no
    variable of the process moves (support/DownloadsTestHome.h): they run only in a throw-away
    one, as scripts/windows-test.sh makes with a wine prefix of its own, and say so here. */
bool runsInAThrowAwayProfile()
{
    if (juce::SystemStats::getEnvironmentVariable ("TESSUN_THROWAWAY_PROFILE", {}) == "1")
        return true;

    std::fprintf (stderr, "These tests write into the user's profile: run them through scripts/windows-test.sh, "
                          "which gives them a throw-away one (TESSUN_THROWAWAY_PROFILE=1).\n");
    return false;
}
#else
/** JUCE sets an X error handler only in a standalone app: in a plug-in the host's handler takes
    every X error, and a host's handler reports it and goes on. The test process stands in for
    the host. Without a handler, Xlib ends the process on the first error, as happens when the
    window manager destroys a frame window that JUCE is just asking about. */
int reportXErrorAsAHostDoes (::Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error %d for request %d on resource 0x%lx, reported and ignored as a host does\n",
                  (int) event->error_code, (int) event->request_code, (unsigned long) event->resourceid);
    return 0;
}

void installHostXErrorHandler()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();

    if (windowSystem != nullptr && windowSystem->getDisplay() != nullptr)
        juce::X11Symbols::getInstance()->xSetErrorHandler (reportXErrorAsAHostDoes);
}
#endif
} // namespace

// JUCE's message manager and leak detectors live for the whole run, as they would in a host.
int main (int argc, char** argv)
{
    if (argc == 3 && std::string (argv[1]) == "--read-credential")
        return printStoredCredential (argv[2]);

   #if JUCE_WINDOWS
    if (! runsInAThrowAwayProfile())
        return 1;
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
   #else
    talvoren::testsupport::restartOnOwnDisplayIfMarked (argc, argv);
    ::testing::InitGoogleTest (&argc, argv);

    // The build lists the tests to register them with CTest, often where no display is meant to
    // be reached: without DISPLAY, JUCE's window system goes to ":0", and a display there that
    // never answers would hold the build. The list needs neither JUCE nor a display.
    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    juce::ScopedJuceInitialiser_GUI juce;
    installHostXErrorHandler();
   #endif
    const auto result = RUN_ALL_TESTS();

    // A job thread that ended is joined when the next job starts; the last ones are joined here,
    // as the last processor of a module does, so that no thread outlives the run unjoined.
    talvoren::backgroundJobs::waitForAll (10000);
    return result;
}

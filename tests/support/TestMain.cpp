// The X headers come with JUCE's X11 helpers; no other JUCE header may come first.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/BackgroundJob.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace
{
/** Tests that press the display's real pointer or need its keyboard focus would lose their input
    to a window that a test running beside them puts in the way, or to what an earlier test left
    the window manager doing. CTest marks each of them with TESSUN_OWN_DISPLAY: the process then
    starts again inside scripts/with-test-display.sh without a DISPLAY, which gives it a virtual
    display and window manager of its own for this one run. */
void restartOnOwnDisplayIfMarked (int argc, char** argv)
{
#ifdef TESSUN_DISPLAY_SCRIPT
    if (std::getenv ("TESSUN_OWN_DISPLAY") == nullptr)
        return;

    unsetenv ("TESSUN_OWN_DISPLAY");
    unsetenv ("DISPLAY");

    std::vector<char*> arguments { const_cast<char*> (TESSUN_DISPLAY_SCRIPT) };
    arguments.insert (arguments.end(), argv, argv + argc);
    arguments.push_back (nullptr);
    execv (TESSUN_DISPLAY_SCRIPT, arguments.data());

    std::perror ("could not start " TESSUN_DISPLAY_SCRIPT);
    std::exit (1);
#else
    juce::ignoreUnused (argc, argv);
#endif
}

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
} // namespace

// JUCE's message manager and leak detectors live for the whole run, as they would in a host.
int main (int argc, char** argv)
{
    restartOnOwnDisplayIfMarked (argc, argv);
    ::testing::InitGoogleTest (&argc, argv);

    // The build lists the tests to register them with CTest, often where no display is meant to
    // be reached: without DISPLAY, JUCE's window system goes to ":0", and a display there that
    // never answers would hold the build. The list needs neither JUCE nor a display.
    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    juce::ScopedJuceInitialiser_GUI juce;
    installHostXErrorHandler();
    const auto result = RUN_ALL_TESTS();

    // A job thread that ended is joined when the next job starts; the last ones are joined here,
    // as the last processor of a module does, so that no thread outlives the run unjoined.
    talvoren::backgroundJobs::waitForAll (10000);
    return result;
}

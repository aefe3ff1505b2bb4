// The X headers come with JUCE's X11 helpers; no other JUCE header may come first.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/OwnDisplay.h"
#include "ui/BackgroundJob.h"

#include <cstdio>

namespace
{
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
    talvoren::testsupport::restartOnOwnDisplayIfMarked (argc, argv);
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    installHostXErrorHandler();
    const auto result = RUN_ALL_TESTS();

    // A job thread that ended is joined when the next job starts; the last ones are joined here,
    // as the last processor of a module does, so that no thread outlives the run unjoined.
    talvoren::backgroundJobs::waitForAll (10000);
    return result;
}

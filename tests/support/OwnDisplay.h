#pragma once

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace talvoren::testsupport
{

/** Tests that press the display's real pointer or need its keyboard focus would lose their input
    to a window that a test running beside them puts in the way, or to what an earlier test left
    the window manager doing. CTest marks each of them with TESSUN_OWN_DISPLAY: the process then
    starts again inside scripts/with-test-display.sh without a DISPLAY, which gives it a virtual
    display and window manager of its own for this one run. Call first thing in main(). */
inline void restartOnOwnDisplayIfMarked (int argc, char** argv)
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
    (void) argc;
    (void) argv;
#endif
}

} // namespace talvoren::testsupport

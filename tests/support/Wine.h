#pragma once

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace talvoren::testsupport
{

/** True in a Windows test program that runs under wine. wine's WinINet differs from Windows' in
    ways that a test cannot bridge: it keeps no receive time-out set on a session (JUCE sets its
    time-outs there); it reads a chunked body that the server cut off by closing the connection
    as a body that ended; and closing a request's handle does not cancel a call that waits on it
    (Windows cancels it), so a cancelled request goes on until its server answers. The tests, or
    the checks, that depend on these step aside under wine. */
inline bool runsUnderWine()
{
   #if JUCE_WINDOWS
    auto* ntdll = ::GetModuleHandleW (L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress (ntdll, "wine_get_version") != nullptr;
   #else
    return false;
   #endif
}

} // namespace talvoren::testsupport

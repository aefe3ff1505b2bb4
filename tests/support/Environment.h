#pragma once

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cstdlib>
#endif

namespace talvoren::testsupport
{

/** Sets a variable of this process's environment, where juce::SystemStats reads it (on Windows
    the system's copy, which a module loaded into the process reads too). */
inline void setEnvironmentVariable (const juce::String& name, const juce::String& value)
{
   #if JUCE_WINDOWS
    ::SetEnvironmentVariableW (name.toWideCharPointer(), value.toWideCharPointer());
   #else
    ::setenv (name.toRawUTF8(), value.toRawUTF8(), 1);
   #endif
}

} // namespace talvoren::testsupport

#pragma once

#include "EditorTestRig.h"

namespace talvoren::testsupport
{

/** Drives the display's real pointer through the X test extension (xdotool), as a person's
    mouse would: the events reach the windows like real ones. */
inline bool pointerToolAvailable()
{
    return juce::File ("/usr/bin/xdotool").existsAsFile();
}

/** Runs xdotool with these arguments, pumping the message loop meanwhile. */
inline void xdotool (const juce::String& arguments)
{
    juce::ChildProcess process;
    ASSERT_TRUE (process.start ("/usr/bin/xdotool " + arguments));
    ASSERT_TRUE (pumpUntil ([&] { return ! process.isRunning(); }, 5000));
}

inline void movePointer (juce::Point<int> screenPosition)
{
    xdotool ("mousemove " + juce::String (screenPosition.x) + " " + juce::String (screenPosition.y));
}

} // namespace talvoren::testsupport

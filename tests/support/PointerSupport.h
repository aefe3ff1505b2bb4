#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include "support/MessagePump.h"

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

/** Pumps the message loop until `condition` holds or `timeoutMs` pass, moving the pointer one
    pixel right and back every quarter of a second meanwhile. JUCE reads the display's events when
    its connection has new bytes; an event that came in during one of its own round trips to the
    display (its pointer poll makes one every few milliseconds) is queued by then, and waits until
    the next event is read. A hand on a mouse never holds quite still, so a person's window always
    gets that next event; the test's pointer, held still, makes it. */
inline bool pumpUntilNudging (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! pumpUntil (condition, 250))
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        xdotool ("mousemove_relative 1 0");
        xdotool ("mousemove_relative -- -1 0");
    }

    return true;
}

} // namespace talvoren::testsupport

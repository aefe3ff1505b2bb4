#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
// The message loop's own step (juce_events): runs one pending message, or returns false.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace talvoren::testsupport
{

/** Runs the message loop (on the message thread) until `condition` holds or `timeoutMs` pass;
    true when it held. The default is long enough for a sanitizer build on a machine whose cores
    are all busy: a condition that holds ends the wait at once, so only a failing test waits it. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 60000)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

/** Runs the message loop for this long. */
inline void pumpFor (int milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    pumpUntil ([deadline] { return juce::Time::getMillisecondCounterHiRes() >= deadline; }, milliseconds + 1000);
}

} // namespace talvoren::testsupport

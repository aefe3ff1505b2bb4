#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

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

/** Runs the message loop until every message posted before the call (a click's, a key's, a
    finished job's result) has been handled: one posted now comes after them. */
inline bool pumpPostedMessages (int timeoutMs = 60000)
{
    const auto handled = std::make_shared<bool> (false);
    return juce::MessageManager::callAsync ([handled] { *handled = true; })
        && pumpUntil ([handled] { return *handled; }, timeoutMs);
}

/** Runs the message loop for this long, and at least until what was posted before has been
    handled: a thread held up past the deadline before its first turn would handle nothing. */
inline void pumpFor (int milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    pumpPostedMessages();
    pumpUntil ([deadline] { return juce::Time::getMillisecondCounterHiRes() >= deadline; }, milliseconds + 1000);
}

} // namespace talvoren::testsupport

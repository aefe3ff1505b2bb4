#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace juce
{
// The message loop's own step (juce_events): runs one pending message, or returns false.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace talvoren::bench
{

/** The framework's GUI for the rest of the benchmark program: windows need the message thread
    (this one) and an X display (run the program under scripts/with-test-display.sh). */
inline void initialiseGui()
{
    static juce::ScopedJuceInitialiser_GUI gui;
}

/** Runs the message loop until `condition` holds or `timeoutMs` pass; true when it held. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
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

} // namespace talvoren::bench

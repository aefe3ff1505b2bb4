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
    // The framework keeps the objects that its shutdown deletes in a list of its own, a static
    // made with the first such object. Made here, before the initialiser, the list outlives it:
    // otherwise the list is gone at exit when the initialiser's shutdown reads it.
    struct ShutdownListPrimer : juce::DeletedAtShutdown {};
    static const auto* primer = new ShutdownListPrimer();   // deleted by that shutdown
    static juce::ScopedJuceInitialiser_GUI gui;
    juce::ignoreUnused (primer);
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

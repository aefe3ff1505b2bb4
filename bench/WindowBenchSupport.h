#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/MessagePump.h"

#include <unistd.h>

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

using testsupport::pumpUntil;

/** Puts the window on the desktop as a host shows its editor: a window starts its work (the
    stored token, the account, the filters, the first search, previews) only once it is shown. */
inline void showAsAHostDoes (juce::Component& window)
{
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
}

/** The process's resident memory, in MiB, as the kernel counts it. */
inline double residentMebibytes()
{
    juce::FileInputStream statm (juce::File ("/proc/self/statm"));
    const auto fields = juce::StringArray::fromTokens (statm.readEntireStreamAsString(), " ", {});
    return fields.size() > 1 ? fields[1].getDoubleValue() * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0) : 0.0;
}

} // namespace talvoren::bench

// The X headers come with JUCE's own X11 helpers, which this file asks; it includes no other
// JUCE header first, so the switch below takes effect.
#if defined (__linux__) || defined (__FreeBSD__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "QueuedXEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 // JUCE's hook for a ready file descriptor, through which a host's run loop hands JUCE its events.
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace talvoren
{

#if JUCE_LINUX || JUCE_BSD
namespace
{
// One hand-over waits at a time, however many windows ask. Message thread only.
bool handOverPosted = false;

// The display connection's descriptor when Xlib holds events for JUCE, or -1.
int connectionWithQueuedEvents()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return -1;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x11 = juce::X11Symbols::getInstance();

    // XPending reads what has already arrived without waiting for more, as JUCE's own handler
    // does before it takes each event.
    return x11->xPending (display) > 0 ? x11->xConnectionNumber (display) : -1;
}
} // namespace
#endif

void handQueuedXEventsToJuce()
{
   #if JUCE_LINUX || JUCE_BSD
    JUCE_ASSERT_MESSAGE_THREAD

    if (handOverPosted || connectionWithQueuedEvents() < 0)
        return;

    // From a message of its own: an event handled here (a click that closes the window) may
    // delete the caller.
    handOverPosted = juce::MessageManager::callAsync ([]
    {
        handOverPosted = false;

        // JUCE's handler for the connection takes every queued event, as when it has bytes to read.
        if (const auto connection = connectionWithQueuedEvents(); connection >= 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    });
   #endif
}

} // namespace talvoren

#pragma once

namespace talvoren
{

/** Has JUCE handle the X events that Xlib already holds. JUCE reads the display's events only
    when its connection to the X server has new bytes. A round trip to the server on the message
    thread (a pointer query, a window's attributes; JUCE's own menus, tooltips and painting make
    them too) reads whatever came in meanwhile into Xlib's queue and leaves the connection with
    nothing new, so those events would wait for the display's next traffic: a click made with the
    pointer held still would be acted on only when the pointer next moved.

    Costs no round trip. The events are handled from a message of their own, which JUCE's message
    loop and a host's run loop alike deliver. Call on the message thread; does nothing where there
    is no X display. */
void handQueuedXEventsToJuce();

} // namespace talvoren

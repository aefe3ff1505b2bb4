// The X headers come with JUCE's own X11 helpers, which this file asks; it includes no other
// JUCE header first, so the switch below takes effect.
#if defined (__linux__) || defined (__FreeBSD__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "NativeWindowVisibility.h"

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace talvoren
{

bool isNativeWindowViewable (const juce::Component& component)
{
    auto* peer = component.getPeer();

    if (peer == nullptr)
        return false;

   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return true;

    // Viewable means mapped together with every window above it, the host's included.
    XWindowAttributes attributes {};
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) == 0)
        return true;

    return attributes.map_state == IsViewable;
   #elif JUCE_WINDOWS
    const auto window = (HWND) peer->getNativeHandle();

    if (window == nullptr)
        return true;

    // Visible means this window and every window it sits in have the visible style, the host's
    // included; a minimised top-level window shows none of them.
    return ::IsWindowVisible (window) != FALSE && ::IsIconic (::GetAncestor (window, GA_ROOT)) == FALSE;
   #else
    return true;
   #endif
}

} // namespace talvoren

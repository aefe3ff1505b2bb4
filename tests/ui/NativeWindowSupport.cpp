// The X headers come with JUCE's X11 helpers; no other JUCE header may come first.
#if defined (__linux__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "NativeWindowSupport.h"

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace talvoren::testsupport
{

#if JUCE_WINDOWS
// SW_SHOWNA shows the window without activating it; false is returned only when the component has
// no peer, and ShowWindow's own result is ignored.
bool setNativeWindowMapped (juce::Component& component, bool mapped)
{
    auto* peer = component.getPeer();

    if (peer == nullptr)
        return false;

    ::ShowWindow ((HWND) peer->getNativeHandle(), mapped ? SW_SHOWNA : SW_HIDE);
    return true;
}

// SW_RESTORE brings a minimised window back to its former size and place.
bool setNativeWindowMinimised (juce::Component& component, bool minimised)
{
    auto* peer = component.getPeer();

    if (peer == nullptr)
        return false;

    ::ShowWindow ((HWND) peer->getNativeHandle(), minimised ? SW_MINIMIZE : SW_RESTORE);
    return true;
}
#else
// Both a peer and an already running X display are needed; getInstanceWithoutCreating never starts
// the window system just for this.
bool setNativeWindowMapped (juce::Component& component, bool mapped)
{
    auto* peer = component.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (peer == nullptr || display == nullptr)
        return false;

    // The X lock is held across the map or unmap and the sync.
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    auto* x = juce::X11Symbols::getInstance();

    if (mapped)
        x->xMapWindow (display, window);
    else
        x->xUnmapWindow (display, window);

    // xSync with False flushes the request and waits for the server to handle it without dropping
    // queued events, so the change has taken effect on return.
    x->xSync (display, False);
    return true;
}
#endif

} // namespace talvoren::testsupport

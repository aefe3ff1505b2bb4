// The X headers come with JUCE's X11 helpers; no other JUCE header may come first.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "NativeWindowSupport.h"

namespace talvoren::testsupport
{

bool setNativeWindowMapped (juce::Component& component, bool mapped)
{
    auto* peer = component.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (peer == nullptr || display == nullptr)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    auto* x = juce::X11Symbols::getInstance();

    if (mapped)
        x->xMapWindow (display, window);
    else
        x->xUnmapWindow (display, window);

    x->xSync (display, False);
    return true;
}

} // namespace talvoren::testsupport

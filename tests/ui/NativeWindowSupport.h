#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace talvoren::testsupport
{

/** Unmaps or maps again (on Windows: hides or shows) the component's native window through the
    window system itself, as a host hides and shows its own window: no JUCE component hears of
    it. Returns false when there is no native window to act on. */
bool setNativeWindowMapped (juce::Component& component, bool mapped);

#if JUCE_WINDOWS
/** Minimises or restores the component's top-level native window, as the user does to a Windows
    host's window; no JUCE component hears of it either. */
bool setNativeWindowMinimised (juce::Component& component, bool minimised);
#endif

} // namespace talvoren::testsupport

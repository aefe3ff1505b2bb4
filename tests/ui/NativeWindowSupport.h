#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace talvoren::testsupport
{

/** Unmaps or maps again the component's native window through the window system itself, as a
    Linux host hides and shows its own window: no JUCE component hears of it. Returns false when
    there is no native window to act on. */
bool setNativeWindowMapped (juce::Component& component, bool mapped);

} // namespace talvoren::testsupport

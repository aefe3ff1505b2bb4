#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace talvoren
{

/** Whether the window system shows the component's native window. A Linux host hides a plug-in
    window by unmapping its own window, which the plug-in's window sits inside: JUCE tells no
    component of that, so its isShowing() stays true. True wherever the window system cannot be
    asked; false without a native window. */
bool isNativeWindowViewable (const juce::Component& component);

} // namespace talvoren

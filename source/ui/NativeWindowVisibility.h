#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace talvoren
{

/** Whether the window system shows the component's native window. A host hides a plug-in window
    by hiding its own window, which the plug-in's window sits inside (unmapping it on Linux;
    hiding or minimising it on Windows): JUCE tells no component of that, so its isShowing()
    stays true. True wherever the window system cannot be asked; false without a native window. */
bool isNativeWindowViewable (const juce::Component& component);

} // namespace talvoren

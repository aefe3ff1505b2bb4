#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace talvoren
{

/** Closes a call-out box that its opener is leaving behind. The box goes away after its opener,
    so it first lets go of the opener's look-and-feel. */
inline void dismissCallOut (juce::Component::SafePointer<juce::CallOutBox>& box)
{
    if (auto* open = box.getComponent())
    {
        for (auto* child : open->getChildren())
            child->setLookAndFeel (nullptr);

        open->setLookAndFeel (nullptr);
        open->dismiss();
    }

    box = nullptr;
}

} // namespace talvoren

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace talvoren
{

/** Boolean component properties through which controls tell the painters their state. */
namespace componentFlags
{
    /** A filter control that currently narrows the search. */
    inline const juce::Identifier activeFilter { "activeFilter" };
    /** The preview volume slider, drawn in its own style. */
    inline const juce::Identifier previewVolume { "previewVolume" };
    /** A row's download button while its download runs. */
    inline const juce::Identifier downloadBusy { "downloadBusy" };

    /** A missing property reads as false. */
    inline bool isSet (const juce::Component& component, const juce::Identifier& flag)
    {
        return static_cast<bool> (component.getProperties().getWithDefault (flag, false));
    }

    inline void set (juce::Component& component, const juce::Identifier& flag, bool value)
    {
        component.getProperties().set (flag, value);
    }
}

} // namespace talvoren

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/NativeWindowVisibility.h"

#include <functional>
#include <utility>

namespace talvoren
{

/** Tells its owner when a component starts or stops being shown on screen: visible together with
    all its parents, on a native window that is not minimised (juce::Component::isShowing) and
    that the window system shows (a host may unmap its own window around it).

    Hosts build editors only to learn that there is one and release them unshown, and they hide
    windows whose editors they keep; what the window does follows what the user can see. A
    change of visibility or of the native window anywhere up the hierarchy is reported at once;
    minimising, or a host hiding its own window, tells no component, so the owner's timer also
    calls check(). */
class ShowingWatcher : private juce::ComponentMovementWatcher
{
public:
    ShowingWatcher (juce::Component& watched, std::function<void (bool shown)> onChange)
        : juce::ComponentMovementWatcher (&watched), component (watched), changed (std::move (onChange))
    {
    }

    /** Whether the component was shown when last looked at. */
    bool isShown() const noexcept { return shown; }

    /** Looks again, and tells the owner when the answer has changed. */
    void check()
    {
        const auto showingNow = component.isShowing() && isNativeWindowViewable (component);

        if (showingNow == shown)
            return;

        shown = showingNow;

        if (changed != nullptr)
            changed (shown);
    }

private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { check(); }
    void componentVisibilityChanged() override { check(); }

    juce::Component& component;
    std::function<void (bool)> changed;
    bool shown = false;

    JUCE_DECLARE_NON_COPYABLE (ShowingWatcher)
};

} // namespace talvoren

#pragma once

#include "EditorTestRig.h"

#include <vector>

namespace talvoren::testsupport
{

/** Puts a window on the desktop so that its pop-ups (menus, call-out boxes) open and stay open
    as they do for a user, and returns whether it has the focus.

    Two things close pop-ups early. A move of a window's frame closes its call-out boxes, and a
    framing window manager moves the frame whenever JUCE sends the window's bounds again, which
    it does when it paints after three idle seconds: so the test display's manager puts no frame
    or title bar on windows (scripts/with-test-display.sh), and the window is created where it
    belongs and left until it holds still. And menus and call-out boxes close themselves whenever
    no window of the process has the focus: so the window takes the focus, and the pointer is
    left at `pointer` (the window's coordinates; a spot where no control is). */
inline bool showOnDesktopWithFocus (juce::Component& window, juce::Point<int> topLeft, juce::Point<int> pointer)
{
    // Placed before it has a native window, the window is created where it belongs rather than
    // at the origin and then moved.
    window.setTopLeftPosition (topLeft);
    window.addToDesktop (0);
    window.setVisible (true);

    auto lastPosition = window.getScreenPosition();
    auto stillSince = juce::Time::getMillisecondCounter();
    pumpUntil ([&]
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (window.getScreenPosition() != lastPosition)
        {
            lastPosition = window.getScreenPosition();
            stillSince = now;
        }

        return now - stillSince >= 300;
    }, 5000);

    // The window takes the focus itself (the test display's manager gives none to untitled
    // windows); the pointer leaves it and comes back, as it would under any other manager.
    const auto inside = [&] { return window.localPointToGlobal (pointer); };
    const auto outside = [&]
    {
        const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
        const auto corner = window.getScreenBounds().getBottomRight() + juce::Point<int> (4, 4);
        return juce::Point<int> (juce::jmin (corner.x, area.getRight() - 1), juce::jmin (corner.y, area.getBottom() - 1));
    };

    for (int attempt = 0; attempt < 20 && ! juce::Process::isForegroundProcess(); ++attempt)
    {
        juce::Desktop::setMousePosition (outside());
        window.toFront (true);
        juce::Desktop::setMousePosition (inside());
        pumpUntil ([] { return juce::Process::isForegroundProcess(); }, 250);
    }

    juce::Desktop::setMousePosition (inside());
    return juce::Process::isForegroundProcess();
}

/** The menu open inside `window` (the filter buttons' menus open in a strip inside the window;
    the window must be on the desktop for its components to tell their roles), or null. */
inline juce::Component* openMenuIn (juce::Component& window)
{
    for (auto* child : window.getChildren())
    {
        if (auto* handler = child->getAccessibilityHandler())
            if (handler->getRole() == juce::AccessibilityRole::popupMenu && child->isVisible())
                return child;

        if (auto* menu = openMenuIn (*child))
            return menu;
    }

    return nullptr;
}

/** The visible call-out boxes on the desktop. */
inline std::vector<juce::CallOutBox*> openCallOuts()
{
    std::vector<juce::CallOutBox*> boxes;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            if (box->isVisible())
                boxes.push_back (box);

    return boxes;
}

} // namespace talvoren::testsupport

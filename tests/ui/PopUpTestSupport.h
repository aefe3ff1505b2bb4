#pragma once

#include "EditorTestRig.h"

#include <vector>

namespace talvoren::testsupport
{

/** Puts a window on the desktop so that its pop-ups (menus, call-out boxes) open and stay open
    as they do for a user, and returns whether it has the focus.

    Under the test display's window manager two things close pop-ups early. The manager frames a
    new window and moves it down by its title bar a moment after it appears, and a move of the
    frame closes the call-out boxes of the window. And the focus follows the pointer, while menus
    and call-out boxes close themselves whenever no window of the process has the focus. So the
    window is placed, the move is waited for, and the pointer is left at `pointer` (the window's
    coordinates; a spot where no control is). */
inline bool showOnDesktopWithFocus (juce::Component& window, juce::Point<int> topLeft, juce::Point<int> pointer)
{
    window.addToDesktop (0);
    window.setTopLeftPosition (topLeft);
    window.setVisible (true);

    // Without a frame (another window manager) the window stays where it was put.
    pumpUntil ([&] { return window.getScreenPosition() != topLeft; }, 3000);

    // The pointer leaves the window and comes back, so the window manager sees it enter.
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

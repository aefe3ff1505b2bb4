#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace talvoren
{

/** Closes the pop-up menus open inside a window that is going away, and no others: JUCE's
    dismissAllActiveMenus would close the menus of every instance in the process. The window's
    look-and-feel opens each menu inside the window of the control that opened it, so its menus
    are the modal components it contains. JUCE deletes each one once its modal state has ended. */
inline void closeMenusInside (juce::Component& window)
{
    juce::Array<juce::Component::SafePointer<juce::Component>> menus;
    auto& modal = *juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* component = modal.getModalComponent (i); component != nullptr && window.isParentOf (component))
            menus.add (component);

    for (auto& menu : menus)
    {
        if (auto* open = menu.getComponent())
        {
            // The menu outlives the window's look-and-feel until JUCE deletes it.
            open->setLookAndFeel (nullptr);
            open->exitModalState (0);
            open->setVisible (false);
        }
    }
}

} // namespace talvoren

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace talvoren
{

/** The small cross inside an active filter control that clears that filter alone. */
class ClearFilterButton : public juce::Button
{
public:
    ClearFilterButton();

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

} // namespace talvoren

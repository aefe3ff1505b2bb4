#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace talvoren
{

/** A paging button drawn as a chevron, with an end bar for the first and last page. Its name is
    also its (never drawn) text. */
class PageNavigationButton : public juce::TextButton
{
public:
    PageNavigationButton (const juce::String& name, bool forward, bool toEnd);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    const bool forward;
    const bool toEnd;
};

} // namespace talvoren

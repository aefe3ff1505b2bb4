#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace talvoren
{

/** A publisher's name drawn as a plain text link: grey, white under the pointer or with focus. */
class PublisherLink : public juce::TextButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

} // namespace talvoren

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "ui/lookandfeel/TalvorenLookAndFeel.h"

namespace talvoren
{

/** The pack purchase dialog over the whole window: "Download entire pack?" with No and Yes, or
    "Not enough credits" with OK and a link to the credit top-up page. It shows neither the price
    nor the pack's title, and answers through onChoice (true only for the confirming button). */
class PackConfirmation : public juce::Component
{
public:
    /** The dialog's two buttons: rounded, lime for the primary one, white for the other. */
    class Choice : public juce::TextButton
    {
    public:
        Choice (const juce::String& text, TalvorenLookAndFeel& lookAndFeel, bool primary);
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

        TalvorenLookAndFeel& lookAndFeel;
        const bool primary;
    };

    PackConfirmation (TalvorenLookAndFeel& lookAndFeel, std::function<void (bool)> onChoice, bool notEnoughCredits);

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    TalvorenLookAndFeel& lookAndFeel;
    std::function<void (bool)> onChoice;
    Choice noButton;
    Choice yesButton;
    juce::HyperlinkButton topUpLink;
    const bool notEnoughCredits;
    juce::Rectangle<int> card;
};

} // namespace talvoren

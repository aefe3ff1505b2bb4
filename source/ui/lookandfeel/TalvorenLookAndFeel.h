#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace talvoren
{

/** The window's design on top of the framework's V4 look: the palette of ThemeColours, the two
    embedded typefaces, and the drawing of buttons, fields, menus, combo boxes, sliders, tooltips
    and call-out boxes. Controls tell it their state through the properties of ComponentFlags.h. */
class TalvorenLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** With styledPopupMenuItems off, pop-up menu items keep the framework's drawing. */
    explicit TalvorenLookAndFeel (bool styledPopupMenuItems);
    ~TalvorenLookAndFeel() override;

    /** A font of the regular or the medium embedded typeface. The medium weight is what the
        window's bold texts use; falls back to the framework's default font (bold for medium). */
    juce::Font makeFont (float height, bool medium) const;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    /** A button's fill under the pointer and while pressed: lime turns green, other colours
        brighten; a press darkens either. */
    static juce::Colour shadeButton (juce::Colour base, bool highlighted, bool down);
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator,
                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX,
                       int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;

    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&,
                                   juce::Image& cachedImage) override;

private:
    const bool styledPopupMenuItems;
    /** Parent of long menus, so they open inside the window instead of a window of their own. */
    juce::Component menuHost;
    juce::Typeface::Ptr regularTypeface, mediumTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvorenLookAndFeel)
};

/** makeFont of the component's look-and-feel when that is the window's, else `fallback`. */
juce::Font themeFont (juce::Component& component, float height, bool medium, const juce::Font& fallback);

} // namespace talvoren

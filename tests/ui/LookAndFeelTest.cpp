// The design's drawing rules, checked on pixels: each control is drawn into an image through the
// look-and-feel and a few telling pixels are read back.

#include <gtest/gtest.h>

#include "ui/lookandfeel/ComponentFlags.h"
#include "ui/lookandfeel/ControlStyles.h"
#include "ui/lookandfeel/TalvorenLookAndFeel.h"
#include "ui/lookandfeel/ThemeColours.h"

namespace talvoren
{
namespace
{
// Colours are compared as display strings with alpha, so a failing EXPECT_EQ prints readable
// values on both sides.
juce::String hex (juce::Colour colour) { return colour.toDisplayString (true); }

// Reads both click flags of a component: first is whether it takes clicks itself, second whether
// its children may.
std::pair<bool, bool> interceptsClicks (const juce::Component& component)
{
    bool self = false, children = false;
    component.getInterceptsMouseClicks (self, children);
    return { self, children };
}

// Each draw starts on an opaque filled image, so any pixel the look-and-feel leaves untouched
// reads back as the background; the black default is what the bare text field check compares
// against.
juce::Image blankImage (int width, int height, juce::Colour background = ThemeColours::black)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics (image).fillAll (background);
    return image;
}
} // namespace

TEST (LookAndFeelTest, FontsComeFromTheEmbeddedTypefaces)
{
    TalvorenLookAndFeel lookAndFeel (true);

    // The second argument picks the weight: false gives the regular style and true the medium one,
    // at the height passed.
    const auto regular = lookAndFeel.makeFont (14.0f, false);
    const auto medium = lookAndFeel.makeFont (18.0f, true);
    EXPECT_EQ (regular.getTypefaceName(), "Lato");
    EXPECT_EQ (regular.getTypefaceStyle(), "Regular");
    EXPECT_EQ (medium.getTypefaceStyle(), "Medium");
    EXPECT_FLOAT_EQ (medium.getHeight(), 18.0f);

    // The framework's bold fonts (labels styled bold) map to the medium weight.
    const juce::Font bold (15.0f, juce::Font::bold);
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (bold)->getStyle(), "Medium");
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (15.0f))->getStyle(), "Regular");

    juce::Label label;
    // With its last argument true, styleLabel gives the label a bold font, which getLabelFont must
    // turn into the medium weight; the styled label also stops taking its own clicks.
    styleLabel (label, 16.0f, ThemeColours::white, true);
    EXPECT_EQ (lookAndFeel.getLabelFont (label).getTypefaceStyle(), "Medium");
    EXPECT_FALSE (interceptsClicks (label).first);
}

TEST (LookAndFeelTest, ButtonBackgroundsFollowStateAndActiveMark)
{
    // One background draw: the base colour handed to drawButtonBackground, the mouse-over, pressed
    // and active flags, and the colour expected at the button's centre.
    struct Case
    {
        const char* name;
        juce::Colour base;
        bool highlighted, down, active;
        juce::Colour centre;
    };

    const Case cases[] = {
        { "resting panel", ThemeColours::panel, false, false, false, ThemeColours::panel },
        { "panel under the mouse is brightened by 0.12", ThemeColours::panel, true, false, false, juce::Colour (0xff434652) },
        { "pressed panel is darkened by 0.08 after brightening", ThemeColours::panel, true, true, false, juce::Colour (0xff3e404b) },
        { "lime under the mouse turns green", ThemeColours::lime, true, false, false, ThemeColours::green },
        { "an active filter is ink whatever its colour", ThemeColours::panel, false, false, true, ThemeColours::ink },
    };

    TalvorenLookAndFeel lookAndFeel (true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TextButton button;
        button.setSize (100, 40);
        // The active mark travels as a flag on the button, not as an argument, so
        // drawButtonBackground must read it from the component.
        componentFlags::set (button, componentFlags::activeFilter, c.active);

        auto image = blankImage (100, 40);
        juce::Graphics g (image);
        lookAndFeel.drawButtonBackground (g, button, c.base, c.highlighted, c.down);

        // (50, 20) is the middle of the 100 x 40 button, away from any edge drawing.
        EXPECT_EQ (hex (image.getPixelAt (50, 20)), hex (c.centre));
        // The active ring lies 2 px inside the edge; other buttons are plain fill there.
        const auto edge = image.getPixelAt (50, 2);

        // The ring need only be clearly greener than red, by more than 0x20 on the 0..255
        // channels; inactive buttons must show the centre colour at the same pixel.
        if (c.active)
            EXPECT_GT ((int) edge.getGreen() - (int) edge.getRed(), 0x20) << hex (edge);
        else
            EXPECT_EQ (hex (edge), hex (c.centre));
    }
}

TEST (LookAndFeelTest, ComboBoxShowsTheChevronOnlyWhenNotActive)
{
    TalvorenLookAndFeel lookAndFeel (true);
    juce::ComboBox box;
    styleComboBox (box);
    // An ink background on a black image keeps the unlit area dark, so brightness above 0.5 can
    // only come from the chevron.
    box.setColour (juce::ComboBox::backgroundColourId, ThemeColours::ink);
    box.setSize (148, 38);

    // The flag is set anew on the same box for each call, so the third call checks that clearing
    // it brings the chevron back.
    const auto chevronLit = [&] (bool active)
    {
        componentFlags::set (box, componentFlags::activeFilter, active);
        auto image = blankImage (148, 38);
        juce::Graphics g (image);
        // The framework's arrow button area for a box of this size.
        lookAndFeel.drawComboBox (g, 148, 38, false, 118, 0, 30, 38, box);
        // The tip of the chevron: (X + 4.5, Y + 5) with X = 118 + 10.5, Y = 16.5.
        return image.getPixelAt (133, 21).getBrightness() > 0.5f;
    };

    EXPECT_TRUE (chevronLit (false));
    EXPECT_FALSE (chevronLit (true));
    EXPECT_TRUE (chevronLit (false)) << "unmarking brings the chevron back";
}

TEST (LookAndFeelTest, LongMenusOpenInAStripInsideTheWindow)
{
    struct Case
    {
        const char* name;
        int items;
        int windowHeight;
        int targetY;
        juce::Rectangle<int> strip;   // empty: the menu's parent is the window itself
    };

    // The strip is 8 px in from the sides, at most 560 high, just below the box, but pushed up
    // to end 8 px above the window's bottom and never above y 8.
    const Case cases[] = {
        { "16 items stay in the window", 16, 720, 184, {} },
        { "17 items: strip below the box", 17, 720, 100, { 8, 138, 964, 560 } },
        { "17 items low in the window: pushed up", 17, 720, 600, { 8, 152, 964, 560 } },
        { "a short window: never above y 8", 17, 400, 300, { 8, 8, 964, 384 } },
    };

    // Worked from the rule: the strip is 980 - 16 = 964 wide; a box at y 100 ends at 138, and 138
    // + 560 = 698 stays within 720 - 8 = 712; a box ending at 638 is pushed up to 712 - 560 = 152;
    // a 400 px window allows only 400 - 16 = 384 of height, starting at y 8.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh look-and-feel and window for each case, so no case starts with state left by
        // another.
        TalvorenLookAndFeel lookAndFeel (true);
        juce::Component window;
        window.setSize (980, c.windowHeight);
        juce::ComboBox box;
        window.addAndMakeVisible (box);
        box.setBounds (24, c.targetY, 150, 38);

        // Item ids start at 1 because a JUCE combo box reserves id 0 for no selection.
        for (int i = 1; i <= c.items; ++i)
            box.addItem ("Item " + juce::String (i), i);

        auto* parent = lookAndFeel.getParentComponentForMenuOptions (juce::PopupMenu::Options().withTargetComponent (&box));

        // The cut-off lies between 16 and 17 items: at 16 the menu still opens in the window
        // itself.
        if (c.strip.isEmpty())
        {
            EXPECT_EQ (parent, &window);
            continue;
        }

        ASSERT_NE (parent, nullptr);
        EXPECT_NE (parent, &window);
        EXPECT_EQ (parent->getParentComponent(), &window);
        EXPECT_EQ (parent->getBounds(), c.strip);
        // The strip takes no clicks itself but lets them reach the menu inside it.
        EXPECT_FALSE (interceptsClicks (*parent).first);
        EXPECT_TRUE (interceptsClicks (*parent).second);
    }

    TalvorenLookAndFeel lookAndFeel (true);
    EXPECT_EQ (lookAndFeel.getParentComponentForMenuOptions (juce::PopupMenu::Options()), nullptr)
        << "a menu without a target gets a window of its own";
}

TEST (LookAndFeelTest, ComboBoxMenusOpenAtTheTopWithNothingHighlighted)
{
    TalvorenLookAndFeel lookAndFeel (true);
    juce::ComboBox box;
    box.addItem ("Sort: Popular", 1);
    box.addItem ("Sort: Newest", 2);
    // Item 2 is selected, yet the options must still show item 1 and highlight nothing.
    box.setSelectedId (2, juce::dontSendNotification);
    juce::Label label;

    const auto options = lookAndFeel.getOptionsForComboBoxPopupMenu (box, label);
    EXPECT_EQ (options.getItemThatMustBeVisible(), 1);
    EXPECT_EQ (options.getInitiallySelectedItemId(), 0);
    // Combo box menus use 32 px rows in a single column, whatever the item count.
    EXPECT_EQ (options.getStandardItemHeight(), 32);
    EXPECT_EQ (options.getMaximumNumColumns(), 1);
}

TEST (LookAndFeelTest, MenuItemsShowTicksAndTheirEnabledState)
{
    TalvorenLookAndFeel lookAndFeel (true);
    const juce::Rectangle<int> area (0, 0, 200, 32);

    const auto draw = [&] (bool active, bool ticked)
    {
        auto image = blankImage (200, 32);
        juce::Graphics g (image);
        // Arguments in order: not a separator, enabled or not, not highlighted, ticked or not, no
        // sub-menu, text, no shortcut, no icon and no text colour.
        lookAndFeel.drawPopupMenuItem (g, area, false, active, false, ticked, false, "Item", {}, nullptr, nullptr);
        return image;
    };

    // The tick box outline at (10, 10): white at alpha 140 for enabled items, 51 for disabled.
    const auto enabledBox = draw (true, false).getPixelAt (10, 16).getBrightness();
    const auto disabledBox = draw (false, false).getPixelAt (10, 16).getBrightness();
    // The enabled outline must be more than twice as bright as the disabled one at the same pixel.
    EXPECT_GT (enabledBox, disabledBox * 2.0f);
    EXPECT_EQ (hex (draw (true, true).getPixelAt (16, 12)), hex (ThemeColours::lime)) << "a ticked box is filled lime";
}

TEST (LookAndFeelTest, TextFieldOutlinesAndTheSearchBoxsNone)
{
    TalvorenLookAndFeel lookAndFeel (true);
    juce::TextEditor field;
    // The field takes its colours from this look-and-feel, and it is detached again before the
    // test ends.
    field.setLookAndFeel (&lookAndFeel);
    field.setSize (100, 30);

    // The Graphics lives only in this block, so drawing is finished before any pixel is read.
    auto outlined = blankImage (100, 30);
    {
        juce::Graphics g (outlined);
        lookAndFeel.drawTextEditorOutline (g, 100, 30, field);
    }
    EXPECT_GT (outlined.getPixelAt (50, 0).getBrightness(), 0.5f) << "a resting field has a light outline";

    // Making both outline colours transparent is how a field asks for no outline; the top edge
    // must then stay the plain background.
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    auto bare = blankImage (100, 30);
    {
        juce::Graphics g (bare);
        lookAndFeel.drawTextEditorOutline (g, 100, 30, field);
    }
    EXPECT_EQ (hex (bare.getPixelAt (50, 0)), hex (ThemeColours::black));
    field.setLookAndFeel (nullptr);
}

TEST (LookAndFeelTest, TempoSliderPlacesItsThumbsLinearlyOverItsRange)
{
    TalvorenLookAndFeel lookAndFeel (true);
    juce::Slider slider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    // Both values sit at the ends of the 40..250 range, so the thumbs must land at the two ends of
    // the track.
    slider.setRange (40.0, 250.0, 1.0);
    slider.setMinAndMaxValues (40.0, 250.0, juce::dontSendNotification);

    auto image = blankImage (328, 42);
    juce::Graphics g (image);
    // The position arguments are all zero, so the thumbs can only be placed from the slider's own
    // values.
    lookAndFeel.drawLinearSlider (g, 0, 0, 328, 42, 0.0f, 0.0f, 0.0f, juce::Slider::TwoValueHorizontal, slider);

    // Thumbs at the track's ends (38 and 290), each a lime disc with an ink dot; lime between.
    EXPECT_EQ (hex (image.getPixelAt (38 + 5, 21)), hex (ThemeColours::lime));
    // The track ends lie 38 px in from each side of the 328 px area (328 - 38 = 290); each thumb's
    // centre is the ink dot, and 5 px to the side is still its lime disc.
    EXPECT_EQ (hex (image.getPixelAt (38, 21)), hex (ThemeColours::ink));
    EXPECT_EQ (hex (image.getPixelAt (290, 21)), hex (ThemeColours::ink));
    EXPECT_EQ (hex (image.getPixelAt (160, 21)), hex (ThemeColours::lime));
}

} // namespace talvoren

/*
 * Draws the plug-in window in one theme: two embedded typefaces loaded at construction, a palette
 * of default colours, and overrides for the framework's painting of buttons, text editors, combo
 * boxes and their menus, sliders, alert windows, tooltips and call-out boxes. Controls report
 * their state through component flags (active filter, preview volume), which the button, combo box
 * and slider painters read to add rings or switch style. makeFont is the route to a themed font,
 * and getTypefaceForFont maps fonts built from style flags onto the same faces, so the two agree.
 * Long combo-box menus are hosted in a strip component this object owns and places inside the
 * window.
 */
#include "TalvorenLookAndFeel.h"

#include "ComponentFlags.h"
#include "ThemeColours.h"

#include <TessunBinaryData.h>

namespace talvoren
{
namespace
{
// Loads an in-memory font file as a typeface; every caller below still checks the result for null
// before using it.
juce::Typeface::Ptr typefaceFrom (const void* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

// Marks a filter control that narrows the search: a soft lime halo and a thin lime ring.
void drawActiveFilterRings (juce::Graphics& g, int width, int height)
{
    // Insets by 2 px on each side, clamped at zero so a tiny control gets an empty ring rather
    // than a negative one: a 100x30 button gets a ring at (2,2) sized 96x26.
    const juce::Rectangle<float> ring (2.0f, 2.0f, (float) juce::jmax (width - 4, 0),
                                       (float) juce::jmax (height - 4, 0));
    // The wide 5 px stroke at low alpha forms the halo; the 1.2 px full-colour stroke on the same
    // rectangle sits over it.
    g.setColour (ThemeColours::lime.withAlpha ((juce::uint8) 0x29));
    g.drawRoundedRectangle (ring, 8.0f, 5.0f);
    g.setColour (ThemeColours::lime);
    g.drawRoundedRectangle (ring, 8.0f, 1.2f);
}

// Maps a value linearly over the slider's range, whatever its skew.
float linearPosition (const juce::Slider& slider, double value, float start, float end)
{
    const auto range = slider.getRange();
    const auto span = range.getLength();
    // For a range of 60..180 and a value of 120, the proportion is (120 - 60) / 120 = 0.5, halfway
    // between start and end; an empty range puts every value at start instead of dividing by zero.
    const auto proportion = span > 0.0 ? (value - range.getStart()) / span : 0.0;
    return start + (float) proportion * (end - start);
}

// A 14 px lime disc centred on the position, with a 4 px ink dot in its middle.
void drawTempoThumb (juce::Graphics& g, float position, float centreY)
{
    g.setColour (ThemeColours::lime);
    g.fillEllipse (position - 7.0f, centreY - 7.0f, 14.0f, 14.0f);
    g.setColour (ThemeColours::ink);
    g.fillEllipse (position - 2.0f, centreY - 2.0f, 4.0f, 4.0f);
}
} // namespace

// styledItems chooses between the themed pop-up menu items and the framework's default ones (see
// drawPopupMenuItem).
TalvorenLookAndFeel::TalvorenLookAndFeel (bool styledItems)
    : styledPopupMenuItems (styledItems)
{
    // Either typeface may end up null; makeFont and getTypefaceForFont fall back when it does.
    regularTypeface = typefaceFrom (TessunBinaryData::LatoRegular_ttf, TessunBinaryData::LatoRegular_ttfSize);
    mediumTypeface = typefaceFrom (TessunBinaryData::LatoMedium_ttf, TessunBinaryData::LatoMedium_ttfSize);

    // Defaults for every control using this look-and-feel; a colour a control sets on itself, as
    // ControlStyles does, still takes precedence.
    setColour (juce::ResizableWindow::backgroundColourId, ThemeColours::ink);
    setColour (juce::AlertWindow::backgroundColourId, ThemeColours::panel);
    setColour (juce::AlertWindow::textColourId, ThemeColours::white);
    setColour (juce::AlertWindow::outlineColourId, ThemeColours::grey);
    setColour (juce::Label::textColourId, ThemeColours::white);
    setColour (juce::TextEditor::backgroundColourId, ThemeColours::light);
    setColour (juce::TextEditor::textColourId, ThemeColours::ink);
    setColour (juce::TextEditor::outlineColourId, ThemeColours::light);
    setColour (juce::TextEditor::focusedOutlineColourId, ThemeColours::lime);
    setColour (juce::TextButton::buttonColourId, ThemeColours::panel);
    setColour (juce::TextButton::buttonOnColourId, ThemeColours::lime);
    setColour (juce::TextButton::textColourOffId, ThemeColours::white);
    setColour (juce::TextButton::textColourOnId, ThemeColours::ink);
    setColour (juce::PopupMenu::backgroundColourId, ThemeColours::panel);
    setColour (juce::PopupMenu::textColourId, ThemeColours::white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, ThemeColours::lime);
    setColour (juce::PopupMenu::highlightedTextColourId, ThemeColours::ink);
}

// Drops this object's references, medium first; the pointers are reference-counted, so any other
// holder keeps a typeface alive.
TalvorenLookAndFeel::~TalvorenLookAndFeel()
{
    mediumTypeface = nullptr;
    regularTypeface = nullptr;
}

juce::Font TalvorenLookAndFeel::makeFont (float height, bool medium) const
{
    // The typeface is set on the font itself: adding the framework's bold flag afterwards would
    // drop it again, so the medium weight stands for bold everywhere in the window.
    const auto& typeface = (medium && mediumTypeface != nullptr) ? mediumTypeface : regularTypeface;

    // Falls back in order: the medium face if asked for and loaded, otherwise the regular face,
    // otherwise a framework font with the bold flag; a missing medium face therefore gives regular
    // text, not framework bold.
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (height);

    return juce::Font (height, medium ? juce::Font::bold : juce::Font::plain);
}

// Maps fonts made from a height and style flags, such as those styleLabel sets, onto the embedded
// faces: bold gets the medium face, everything else the regular one, and only when neither loaded
// does the framework's own lookup run.
juce::Typeface::Ptr TalvorenLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (font.isBold() && mediumTypeface != nullptr)
        return mediumTypeface;

    if (regularTypeface != nullptr)
        return regularTypeface;

    return LookAndFeel_V4::getTypefaceForFont (font);
}

juce::Colour TalvorenLookAndFeel::shadeButton (juce::Colour base, bool highlighted, bool down)
{
    // A lime button under the mouse turns green instead of brightening; any other base brightens
    // by 0.12. Pressing then darkens the result by 0.08, so a pressed, hovered button gets both.
    auto shade = highlighted ? (base == ThemeColours::lime ? ThemeColours::green : base.brighter (0.12f)) : base;
    return down ? shade.darker (0.08f) : shade;
}

void TalvorenLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                const juce::Colour& backgroundColour,
                                                bool highlighted, bool down)
{
    // An active filter is painted on ink whatever its own colour, which also keeps it from
    // counting as lit and so from the glow below.
    const auto active = componentFlags::isSet (button, componentFlags::activeFilter);
    const auto base = active ? ThemeColours::ink : backgroundColour;
    const auto lit = base == ThemeColours::lime;
    const auto width = button.getWidth();
    const auto height = button.getHeight();
    const auto shade = shadeButton (base, highlighted, down);

    // Only a lime button under the mouse glows; the shadow goes down before the fill, so the
    // button covers its centre.
    if (highlighted && lit)
        juce::DropShadow (ThemeColours::lime.withAlpha ((juce::uint8) 0x73), 20, {})
            .drawForRectangle (g, { 2, 2, juce::jmax (width - 4, 0), juce::jmax (height - 4, 0) });

    g.setColour (shade);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 8.0f);

    if (active)
        drawActiveFilterRings (g, width, height);
}

juce::Font TalvorenLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // 45% of the button height, capped at 15: a 28 px button gets 12.6, and anything from about
    // 33.3 px up gets 15.
    return makeFont (juce::jmin (0.45f * (float) buttonHeight, 15.0f), true);
}

void TalvorenLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                          bool highlighted, bool down)
{
    // Buttons that are not active filters keep the framework's text drawing.
    if (! componentFlags::isSet (button, componentFlags::activeFilter))
    {
        LookAndFeel_V4::drawButtonText (g, button, highlighted, down);
        return;
    }

    // Room on the right for the filter's clear button.
    auto area = button.getLocalBounds();
    area.removeFromRight (juce::jmin (26, area.getWidth()));
    // For a 120x30 button, 26 px come off the right, then 5 px per side and 2 px top and bottom,
    // leaving an 84x26 text box at (5,2).
    area = area.reduced (5, 2);

    // The off-state text colour suits the ink face every active filter gets; the font follows the
    // same size rule as getTextButtonFont, and the text is shrunk to fit one line.
    g.setColour (button.findColour (juce::TextButton::textColourOffId));
    g.setFont (makeFont (juce::jmin (0.45f * (float) button.getHeight(), 15.0f), true));
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 1);
}

void TalvorenLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height,
                                                 juce::TextEditor& editor)
{
    // An editor whose two outline colours are both fully transparent asks for no outline.
    if (editor.findColour (juce::TextEditor::outlineColourId).getAlpha() == 0
        && editor.findColour (juce::TextEditor::focusedOutlineColourId).getAlpha() == 0)
        return;

    // Otherwise the theme's own colours are used, not the editor's: lime while the editor or any
    // child has focus, light otherwise.
    g.setColour (editor.hasKeyboardFocus (true) ? ThemeColours::lime : ThemeColours::light);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 4.0f, 1.0f);
}

// Alert titles use the medium face at 18, messages the regular face at 16.
juce::Font TalvorenLookAndFeel::getAlertWindowTitleFont()   { return makeFont (18.0f, true); }
juce::Font TalvorenLookAndFeel::getAlertWindowMessageFont() { return makeFont (16.0f, false); }

void TalvorenLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                             bool isSeparator, bool isActive, bool isHighlighted,
                                             bool isTicked, bool hasSubMenu, const juce::String& text,
                                             const juce::String& shortcutKeyText,
                                             const juce::Drawable* icon, const juce::Colour* textColour)
{
    // With styled items off (the constructor flag), the framework draws every item.
    if (! styledPopupMenuItems)
    {
        LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked,
                                           hasSubMenu, text, shortcutKeyText, icon, textColour);
        return;
    }

    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // A separator is a faint 1 px line, inset 12 px at each end.
    if (isSeparator)
    {
        g.setColour (ThemeColours::grey.withAlpha ((juce::uint8) 0x40));
        g.fillRect (x + 12, y, juce::jmax (w - 24, 0), 1);
        return;
    }

    // Only enabled items show the hover highlight.
    if (isHighlighted && isActive)
    {
        g.setColour (ThemeColours::white.withAlpha ((juce::uint8) 0x14));
        g.fillRoundedRectangle ((float) (x + 4), (float) (y + 1), (float) juce::jmax (w - 8, 0),
                                (float) juce::jmax (h - 2, 0), 4.0f);
    }

    // In styled mode each non-separator item gets a 12 px tick box, vertically centred at x + 10,
    // whose outline fades for disabled items.
    const juce::Rectangle<float> tickBox ((float) (x + 10), (float) (y + h / 2 - 6), 12.0f, 12.0f);
    g.setColour (ThemeColours::white.withAlpha ((juce::uint8) (isActive ? 140 : 51)));
    g.drawRoundedRectangle (tickBox, 2.0f, 1.0f);

    if (isTicked)
    {
        g.setColour (ThemeColours::lime);
        g.fillRoundedRectangle (tickBox, 2.0f);

        // The tick is a two-segment stroke in the box's own coordinates, from (3,6) to (5,8) to
        // (9,3).
        const auto bx = tickBox.getX(), by = tickBox.getY();
        juce::Path tick;
        tick.startNewSubPath (bx + 3.0f, by + 6.0f);
        tick.lineTo (bx + 5.0f, by + 8.0f);
        tick.lineTo (bx + 9.0f, by + 3.0f);
        g.setColour (ThemeColours::ink);
        g.strokePath (tick, juce::PathStrokeType (1.4f));
    }

    const auto colour = isActive ? ThemeColours::white : ThemeColours::white.withAlpha ((juce::uint8) 0x66);
    g.setColour (colour);
    g.setFont (makeFont (14.0f, false));
    // Text starts past the tick box at x + 28 and stops 16 px short of the right edge, leaving
    // room for the submenu marker: a 200 px item gives a 156 px text area.
    g.drawText (text, juce::Rectangle<int> (x + 28, y, juce::jmax (w - 44, 0), h),
                juce::Justification::centredLeft, true);

    // The submenu marker uses the text's colour and font and sits in the last 14 px.
    if (hasSubMenu)
        g.drawText (juce::String::charToString ((juce::juce_wchar) 0x203a),
                    juce::Rectangle<int> (x + w - 14, y, 14, h), juce::Justification::centred, false);
}

juce::Font TalvorenLookAndFeel::getPopupMenuFont() { return makeFont (14.0f, false); }

juce::Component* TalvorenLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    auto* target = options.getTargetComponent();

    // Without a target, null is returned, which has the framework show the menu in its own desktop
    // window.
    if (target == nullptr)
        return nullptr;

    auto* top = target->getTopLevelComponent();

    // Combo boxes with at most 16 items open over the top-level component.
    if (auto* box = dynamic_cast<juce::ComboBox*> (target); box != nullptr && box->getNumItems() <= 16)
        return top;

    // Long menus live in a strip inside the window, so a small plug-in window still shows them
    // whole, just below the control that opened them.
    menuHost.setVisible (true);

    // Added only when not already a child of this window, so the one strip moves to whichever
    // window opened the menu.
    if (menuHost.getParentComponent() != top)
        top->addChildComponent (menuHost);

    // The strip itself lets clicks through, while its children, the menu, still receive them.
    menuHost.setInterceptsMouseClicks (false, true);

    const auto height = juce::jmin (top->getHeight() - 16, 560);
    const auto targetBottom = top->getLocalArea (target, target->getLocalBounds()).getBottom();
    // The strip is at most 560 px tall with 8 px margins and starts at the opener's bottom, pulled
    // up to stay inside the window: in an 800 px window with the target ending at 100, height is
    // 560 and y is max(8, min(232, 100)) = 100.
    const auto y = juce::jmax (8, juce::jmin (top->getHeight() - height - 8, targetBottom));
    menuHost.setBounds (8, y, top->getWidth() - 16, height);
    // Brought forward without taking keyboard focus.
    menuHost.toFront (false);
    return &menuHost;
}

void TalvorenLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                        int buttonX, int buttonY, int buttonW, int buttonH,
                                        juce::ComboBox& box)
{
    auto fill = box.findColour (juce::ComboBox::backgroundColourId);

    // Hover brightens and a press then darkens, so a pressed box under the mouse gets both.
    if (box.isMouseOver (true))
        fill = fill.brighter (0.1f);

    if (isButtonDown)
        fill = fill.darker (0.08f);

    const juce::Rectangle<float> outline (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    g.setColour (fill);
    g.fillRoundedRectangle (outline, 8.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (outline, 8.0f, 1.0f);

    // An active filter shows its rings in place of the chevron.
    if (componentFlags::isSet (box, componentFlags::activeFilter))
    {
        drawActiveFilterRings (g, width, height);
        return;
    }

    // A 9x5 chevron, centred in the button area the framework passes in.
    const auto x = (float) buttonX + (float) (buttonW - 9) / 2.0f;
    const auto y = (float) buttonY + (float) (buttonH - 5) / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (x, y);
    chevron.lineTo (x + 4.5f, y + 5.0f);
    chevron.lineTo (x + 9.0f, y);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font TalvorenLookAndFeel::getComboBoxFont (juce::ComboBox&) { return makeFont (14.0f, true); }

juce::PopupMenu::Options TalvorenLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box,
                                                                              juce::Label& label)
{
    // Opens at the top with nothing highlighted, whatever is selected.
    const auto firstId = box.getNumItems() > 0 ? box.getItemId (0) : 0;

    // One column of 32 px items, scrolled so the first item shows.
    return LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label)
        .withMaximumNumColumns (1)
        .withStandardItemHeight (32)
        .withItemThatMustBeVisible (firstId)
        .withInitiallySelectedItem (0);
}

juce::Font TalvorenLookAndFeel::getLabelFont (juce::Label& label)
{
    // Rebuilds the label's own font through makeFont, so a label made bold by styleLabel is drawn
    // in the medium face.
    const auto font = label.getFont();
    return makeFont (font.getHeight(), font.isBold());
}

void TalvorenLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float minSliderPos, float maxSliderPos,
                                            juce::Slider::SliderStyle style, juce::Slider& slider)
{
    juce::ignoreUnused (minSliderPos, maxSliderPos);

    // The volume slider gets a faint full track, a brighter fill up to the thumb and a white 14 px
    // thumb; the framework's min and max positions are not used.
    if (componentFlags::isSet (slider, componentFlags::previewVolume))
    {
        const auto cy = (float) y + 0.5f * (float) height;
        g.setColour (ThemeColours::white.withAlpha ((juce::uint8) 0x38));
        g.fillRoundedRectangle ((float) x, cy - 2.0f, (float) width, 4.0f, 2.0f);
        g.setColour (ThemeColours::white.withAlpha ((juce::uint8) 0xbf));
        g.fillRoundedRectangle ((float) x, cy - 2.0f, juce::jmax (sliderPos - (float) x, 0.0f), 4.0f, 2.0f);
        g.setColour (ThemeColours::white);
        g.fillEllipse (sliderPos - 7.0f, cy - 7.0f, 14.0f, 14.0f);
        return;
    }

    // The tempo slider: the track leaves room for its value labels at the ends.
    const auto twoValues = style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
    const auto cy = (float) (y + height / 2);
    const auto t0 = (float) (x + 38);
    // The track runs from x + 38 to 38 px before the end for a range, or 86 px before it for one
    // value, to leave room for the BPM label: a 300 px slider at x 0 gives 38..262 or 38..214.
    const auto t1 = (float) (x + width - (twoValues ? 38 : 86));

    g.setColour (ThemeColours::white.withAlpha ((juce::uint8) 0x2e));
    g.fillRoundedRectangle (t0, cy - 2.0f, t1 - t0, 4.0f, 2.0f);

    const auto low = twoValues ? slider.getMinValue() : slider.getValue();
    const auto high = twoValues ? slider.getMaxValue() : slider.getValue();
    // Positions come from linearPosition rather than sliderPos, so the thumbs land linearly
    // whatever the skew; a single value fills from the track start.
    const auto f0 = twoValues ? linearPosition (slider, low, t0, t1) : t0;
    const auto f1 = linearPosition (slider, high, t0, t1);

    g.setColour (ThemeColours::lime);
    // At least 1 px wide, so a range with equal ends still shows a fill.
    g.fillRoundedRectangle (f0, cy - 2.0f, juce::jmax (f1 - f0, 1.0f), 4.0f, 2.0f);

    if (twoValues)
        drawTempoThumb (g, f0, cy);

    drawTempoThumb (g, f1, cy);

    g.setColour (ThemeColours::white);
    g.setFont (makeFont (15.0f, true));

    if (twoValues)
    {
        // The two ends show as rounded integers: 90.4 reads as 90.
        g.drawText (juce::String (juce::roundToInt (low)), juce::Rectangle<int> (x, y, 34, height),
                    juce::Justification::centredLeft, false);
        g.drawText (juce::String (juce::roundToInt (high)), juce::Rectangle<int> (x + width - 34, y, 34, height),
                    juce::Justification::centredRight, false);
    }
    else
    {
        g.drawText (juce::String (juce::roundToInt (high)) + " BPM", juce::Rectangle<int> (x + width - 76, y, 76, height),
                    juce::Justification::centredRight, false);
    }
}

void TalvorenLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (ThemeColours::white);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f);
    g.setColour (ThemeColours::black);
    g.setFont (makeFont (13.0f, false));
    // Up to three lines, shrunk to fit inside 8 px side and 4 px top and bottom margins.
    g.drawFittedText (text, 8, 4, width - 16, height - 8, juce::Justification::centred, 3);
}

void TalvorenLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics& g,
                                                    const juce::Path& path, juce::Image&)
{
    g.setColour (ThemeColours::panel);
    // Only the framework's outline path is filled, with 4 px corners.
    g.fillPath (path.createPathWithRoundedCorners (4.0f));
}

juce::Font themeFont (juce::Component& component, float height, bool medium, const juce::Font& fallback)
{
    // The themed font is used when the component's look-and-feel is this class or derives from it,
    // and the fallback under any other look-and-feel.
    if (auto* theme = dynamic_cast<TalvorenLookAndFeel*> (&component.getLookAndFeel()))
        return theme->makeFont (height, medium);

    return fallback;
}

} // namespace talvoren

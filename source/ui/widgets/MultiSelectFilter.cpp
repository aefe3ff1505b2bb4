/*
 * A text button whose pop-up menu picks any number of the filter's options, keeping their
 * identifiers in selected. showChoices builds the menu from options: each option's id is its index
 * plus one, and the options already chosen are ticked. The menu answers asynchronously to
 * applyChoice, which turns the id back into an identifier, refreshes the text and calls onChange.
 * setOptions and clearSelection reset the selection without calling onChange, so the owner decides
 * whether to search again.
 */
#include "MultiSelectFilter.h"

#include "ui/lookandfeel/ThemeColours.h"

namespace talvoren
{

MultiSelectFilter::MultiSelectFilter (const juce::String& filterName)
    : name (filterName)
{
    updateText();
    setColour (juce::TextButton::buttonColourId, ThemeColours::panel);
    setColour (juce::TextButton::textColourOffId, ThemeColours::white);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    onClick = [this] { showChoices(); };
}

void MultiSelectFilter::setOptions (FilterChoiceList newOptions)
{
    options = std::move (newOptions);
    selected.clear();
    updateText();
}

void MultiSelectFilter::clearSelection()
{
    selected.clear();
    updateText();
}

// There are three forms: nothing chosen gives "name: All", two or more give the count, and exactly
// one shows that option's display text, or the raw identifier when no option carries it.
void MultiSelectFilter::updateText()
{
    if (selected.isEmpty())
    {
        setButtonText (name + ": All");
        return;
    }

    if (selected.size() > 1)
    {
        setButtonText (name + " (" + juce::String (selected.size()) + ")");
        return;
    }

    auto title = selected[0];

    for (const auto& option : options)
        if (option.first == selected[0])
        {
            title = option.second;
            break;
        }

    setButtonText (name + ": " + title);
}

void MultiSelectFilter::showChoices()
{
    juce::PopupMenu menu;
    // The menu is drawn by the same look-and-feel as the button rather than the default one.
    menu.setLookAndFeel (&getLookAndFeel());
    // The clear item is disabled while nothing is chosen. Its id sits far above any option id, so
    // the two cannot collide.
    menu.addItem (clearItemId, "Clear " + name.toLowerCase() + " filter", ! selected.isEmpty());
    menu.addSeparator();

    if (options.empty())
        menu.addItem (1, "No options available", false);

    // Ids are index + 1 because a dismissed menu returns 0. For example, the third option gets id
    // 3.
    for (size_t i = 0; i < options.size(); ++i)
        menu.addItem ((int) i + 1, options[i].second, true, selected.contains (options[i].first));

    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withMaximumNumColumns (1)
                            .withMinimumWidth (getWidth())
                            .withStandardItemHeight (32),
                        [safeThis = juce::Component::SafePointer<MultiSelectFilter> (this)] (int result)
                        {
                            // The menu can answer after the button has been deleted; the safe
                            // pointer is then null and the result is dropped.
                            if (auto* filter = safeThis.getComponent())
                                filter->applyChoice (result);
                        });
}

void MultiSelectFilter::applyChoice (int menuResult)
{
    if (menuResult == clearItemId)
    {
        clearSelection();

        if (onChange)
            onChange();

        return;
    }

    // Rejects 0 from a dismissed menu and any id beyond the current options.
    if (menuResult < 1 || menuResult > (int) options.size())
        return;

    const auto& identifier = options[(size_t) menuResult - 1].first;

    // Picking a chosen option removes it, and picking any other option appends it, so selected
    // keeps the order of choosing.
    if (selected.contains (identifier))
        selected.removeString (identifier);
    else
        selected.add (identifier);

    updateText();

    if (onChange)
        onChange();
}

} // namespace talvoren

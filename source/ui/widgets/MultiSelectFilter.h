#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "catalogue/CatalogueRecords.h"

namespace talvoren
{

/** A filter button whose menu chooses any number of the filter's options, in the order chosen.
    Its text names the filter and what is chosen: "Genre: All", "Genre: House", "Genre (3)". */
class MultiSelectFilter : public juce::TextButton
{
public:
    explicit MultiSelectFilter (const juce::String& name);

    /** Replaces the options and clears the selection, without onChange. */
    void setOptions (FilterChoiceList newOptions);
    /** Clears the selection, without onChange. */
    void clearSelection();
    void updateText();
    /** Opens the menu under the button; its result goes to applyChoice. */
    void showChoices();
    /** A menu result: the clear item, an option to toggle, or 0 when dismissed. */
    void applyChoice (int menuResult);

    static constexpr int clearItemId = 1000000;

    std::function<void()> onChange;
    const juce::String name;
    FilterChoiceList options;
    juce::StringArray selected;
};

} // namespace talvoren

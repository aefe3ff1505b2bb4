// The filter bar: the vocabulary from the service, the search request built from the controls,
// the active-filter marks with their clear buttons, the publisher link, and the tempo filter with
// its pop-up.

#include "TessunAudioProcessorEditor.h"

#include "jobs/BackgroundJob.h"
#include "ui/lookandfeel/ComponentFlags.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/widgets/CallOutClosing.h"

#include <cmath>

namespace talvoren
{
namespace
{
enum BpmMode { bpmAll = 1, bpmExact = 2, bpmRange = 3 };

void fillFilterCombo (juce::ComboBox& box, const juce::String& name, const FilterChoiceList& choices)
{
    box.clear (juce::dontSendNotification);
    box.addItem (name + ": All", 1);

    for (size_t i = 0; i < choices.size(); ++i)
        box.addItem (name + ": " + choices[i].second, (int) i + 2);

    box.setSelectedId (1, juce::dontSendNotification);
}

// Item 1 ("Type: All") means no choice.
juce::String selectedOptionValue (const juce::ComboBox& box, const FilterChoiceList& choices)
{
    const auto index = box.getSelectedItemIndex();
    return index > 0 && (size_t) (index - 1) < choices.size() ? choices[(size_t) (index - 1)].first : juce::String();
}

bool isAlphabeticalSort (const juce::String& title)
{
    return title.containsIgnoreCase ("A-Z")
        || title.containsIgnoreCase (juce::String (juce::CharPointer_UTF8 ("A\xe2\x80\x93Z")))
        || title.containsIgnoreCase ("alphabet");
}

// Halves away from zero, as the service expects whole tempos.
juce::String wholeTempo (double value)
{
    return juce::String ((juce::int64) std::llround (value));
}

double rangeMinimum (juce::Slider& slider)  { return (double) slider.getMinValueObject().getValue(); }
double rangeMaximum (juce::Slider& slider)  { return (double) slider.getMaxValueObject().getValue(); }

bool isTwoValue (const juce::Slider& slider)
{
    const auto style = slider.getSliderStyle();
    return style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
}

// A slider hears of its own new values through value messages that arrive later. Read in another
// style than the one they were sent in, they trip it: a single-value slider clamps its range
// values to its value. So the messages of the current style are delivered at once, before every
// change of style.
void deliverValueMessages (juce::Slider& slider)
{
    if (isTwoValue (slider))
    {
        slider.getMinValueObject().getValueSource().sendChangeMessage (true);
        slider.getMaxValueObject().getValueSource().sendChangeMessage (true);
    }
    else
    {
        slider.getValueObject().getValueSource().sendChangeMessage (true);
    }
}

void setTempoStyle (juce::Slider& slider, juce::Slider::SliderStyle style)
{
    deliverValueMessages (slider);

    if (slider.getSliderStyle() != style)
        slider.setSliderStyle (style);
}

// The tempo slider keeps its value and its range values in either style; each is set in the
// style it belongs to, and the slider keeps the style it had.
void setRangeValues (juce::Slider& slider, double minimum, double maximum)
{
    const auto style = slider.getSliderStyle();
    setTempoStyle (slider, juce::Slider::TwoValueHorizontal);
    slider.setMinAndMaxValues (minimum, maximum, juce::dontSendNotification);
    setTempoStyle (slider, style);
}

void setSingleValue (juce::Slider& slider, double value)
{
    const auto style = slider.getSliderStyle();
    setTempoStyle (slider, juce::Slider::LinearHorizontal);
    slider.setValue (value, juce::dontSendNotification);
    setTempoStyle (slider, style);
}

/** The tempo pop-up's slider. The look-and-feel draws its track inside the area where the
    framework places the values: 38 px in from the area's left, and 86 px (one value) or 38 px (a
    range) in from its right, leaving room for the labels. Pointer positions are mapped from the
    drawn track onto the framework's, so that a press on a thumb leaves it where it is and a
    dragged thumb stays under the pointer. */
class TempoPanelSlider : public juce::Slider
{
public:
    void mouseDown (const juce::MouseEvent& e) override  { juce::Slider::mouseDown (onFrameworkTrack (e)); }
    void mouseDrag (const juce::MouseEvent& e) override  { juce::Slider::mouseDrag (onFrameworkTrack (e)); }

private:
    juce::MouseEvent onFrameworkTrack (const juce::MouseEvent& e)
    {
        const auto area = getLookAndFeel().getSliderLayout (*this).sliderBounds.toFloat();
        const auto drawnStart = area.getX() + 38.0f;
        const auto drawnEnd = area.getRight() - (getSliderStyle() == TwoValueHorizontal ? 38.0f : 86.0f);

        if (drawnEnd <= drawnStart)
            return e;

        const auto x = area.getX() + (e.position.x - drawnStart) * area.getWidth() / (drawnEnd - drawnStart);
        return e.withNewPosition (juce::Point<float> (x, e.position.y));
    }
};
} // namespace

SearchRequest TessunAudioProcessorEditor::buildSearchRequest() const
{
    SearchRequest request;
    request.page = 1;
    request.type = selectedOptionValue (typeFilter, filterOptions.types);
    request.genres = genreFilter.selected;
    request.instruments = instrumentFilter.selected;

    const auto sortIndex = sortBox.getSelectedItemIndex();

    if (sortIndex >= 0 && (size_t) sortIndex < filterOptions.sorts.size())
        request.orderBy = filterOptions.sorts[(size_t) sortIndex].first;

    if (request.orderBy.isEmpty())
        request.orderBy = "-purchases";

    // Packs are narrowed by genre and instrument alone.
    if (packsMode)
    {
        request.type.clear();
        return request;
    }

    request.labels = labelFilter.selected;

    if (currentPackId != 0)
        request.packId = juce::String (currentPackId);

    request.keyTonic = keyFilter.tonic;
    request.keyQuality = keyFilter.quality;

    auto& slider = const_cast<juce::Slider&> (bpmSlider);

    switch (bpmModeBox.getSelectedId())
    {
        case bpmExact:
            request.bpmMethod = "exact";
            request.bpmExact = wholeTempo (bpmSlider.getValue());
            break;

        case bpmRange:
            request.bpmMethod = "range";
            request.bpmMinimum = wholeTempo (rangeMinimum (slider));
            request.bpmMaximum = wholeTempo (rangeMaximum (slider));
            break;

        default:
            break;
    }

    return request;
}

void TessunAudioProcessorEditor::loadFilterOptions()
{
    runBackgroundJob (*this,
                      [client = catalogueClient] { return client.fetchFilterOptions(); },
                      [] (TessunAudioProcessorEditor& editor, FilterOptions options)
                      {
                          if (options.ok)
                              editor.applyFilterOptions (std::move (options));
                          else
                              editor.showStatus ("Search filters could not be loaded.");
                      });
}

void TessunAudioProcessorEditor::applyFilterOptions (FilterOptions options)
{
    filterOptions = std::move (options);

    const auto minimum = filterOptions.bpmMinimum > 0 ? filterOptions.bpmMinimum : 40;
    const auto maximum = filterOptions.bpmMaximum > minimum ? filterOptions.bpmMaximum : 250;
    bpmSlider.setRange ((double) minimum, (double) maximum, 1.0);
    resetBpmRangeToEnds();

    fillFilterCombo (typeFilter, "Type", filterOptions.types);
    genreFilter.setOptions (filterOptions.genres);
    instrumentFilter.setOptions (filterOptions.instruments);
    labelFilter.setOptions (filterOptions.labels);

    // Alphabetical sorts are not offered; removing them from the list itself keeps the item ids
    // and the list positions aligned.
    sortBox.clear (juce::dontSendNotification);
    auto& sorts = filterOptions.sorts;
    sorts.erase (std::remove_if (sorts.begin(), sorts.end(), [] (const FilterChoice& sort) { return isAlphabeticalSort (sort.second); }),
                 sorts.end());

    for (size_t i = 0; i < sorts.size(); ++i)
        sortBox.addItem ("Sort: " + sorts[i].second, (int) i + 1);

    sortBox.setSelectedId (1, juce::dontSendNotification);
    resized();
}

void TessunAudioProcessorEditor::resetBpmRangeToEnds()
{
    setRangeValues (bpmSlider, bpmSlider.getMinimum(), bpmSlider.getMaximum());
    setSingleValue (bpmSlider, juce::jlimit (bpmSlider.getMinimum(), bpmSlider.getMaximum(), lastHostBpm));
}

void TessunAudioProcessorEditor::updateActiveFilterMarks()
{
    setActiveFilter (typeFilter, typeFilter.getSelectedId() > 1);
    setActiveFilter (genreFilter, ! genreFilter.selected.isEmpty());
    setActiveFilter (instrumentFilter, ! instrumentFilter.selected.isEmpty());
    setActiveFilter (labelFilter, ! labelFilter.selected.isEmpty());
    setActiveFilter (keyFilter, keyFilter.tonic.isNotEmpty() || keyFilter.quality.isNotEmpty());
    setActiveFilter (bpmModeBox, bpmModeBox.getSelectedId() > 1);

    for (auto& clearButton : clearFilterButtons)
    {
        if (auto* control = clearButton.getParentComponent())
        {
            clearButton.setBounds (control->getWidth() - 25, 3, 22, 22);
            clearButton.setVisible (componentFlags::isSet (*control, componentFlags::activeFilter));
            clearButton.toFront (false);
        }
    }
}

void TessunAudioProcessorEditor::setActiveFilter (juce::Component& control, bool active)
{
    componentFlags::set (control, componentFlags::activeFilter, active);

    if (auto* button = dynamic_cast<juce::TextButton*> (&control))
        button->setColour (juce::TextButton::buttonColourId, ThemeColours::ink);
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        box->setColour (juce::ComboBox::backgroundColourId, ThemeColours::ink);

    control.repaint();
}

void TessunAudioProcessorEditor::clearFilter (int index)
{
    switch (index)
    {
        case 0: typeFilter.setSelectedId (1, juce::dontSendNotification); break;
        case 1: genreFilter.clearSelection(); break;
        case 2: instrumentFilter.clearSelection(); break;
        case 3: labelFilter.clearSelection(); break;
        case 4: keyFilter.clear(); break;
        case 5:
            bpmModeBox.setSelectedId (bpmAll, juce::dontSendNotification);
            updateBpmControls();
            break;
        default: break;
    }

    beginSearch (1);
}

void TessunAudioProcessorEditor::clearAllFilters()
{
    keyFilter.clear();

    for (auto* box : { &typeFilter, &bpmModeBox, &sortBox })
        box->setSelectedId (1, juce::dontSendNotification);

    for (auto* filter : { &genreFilter, &instrumentFilter, &labelFilter })
        filter->clearSelection();

    resetBpmRangeToEnds();
    updateBpmControls();
    beginSearch (1);
}

void TessunAudioProcessorEditor::filterByPublisher (const juce::String& publisher)
{
    const auto& labels = filterOptions.labels;
    const auto label = std::find_if (labels.begin(), labels.end(),
                                     [&publisher] (const FilterChoice& choice) { return choice.second.equalsIgnoreCase (publisher); });

    if (label == labels.end())
    {
        showStatus ("Label filter unavailable for " + publisher + ". Please refresh the catalogue.");
        return;
    }

    clearSearchText();
    keyFilter.clear();
    genreFilter.clearSelection();
    instrumentFilter.clearSelection();
    typeFilter.setSelectedId (1, juce::dontSendNotification);
    bpmModeBox.setSelectedId (bpmAll, juce::dontSendNotification);
    // The single-value style of "BPM: All", so that the layout reads the slider's single value.
    setTempoStyle (bpmSlider, juce::Slider::LinearHorizontal);
    labelFilter.selected = juce::StringArray (label->first);
    labelFilter.updateText();

    // Forgets any open pack and searches the label's samples.
    setResultKind (false);
}

void TessunAudioProcessorEditor::updateBpmControls()
{
    const auto mode = bpmModeBox.getSelectedId();

    if (mode == bpmExact || mode == bpmRange)
    {
        bpmSlider.setVisible (true);
        setTempoStyle (bpmSlider, mode == bpmRange ? juce::Slider::TwoValueHorizontal : juce::Slider::LinearHorizontal);

        // Exact starts from the host tempo of the last rendering; Range keeps its last values.
        if (mode == bpmExact)
            bpmSlider.setValue (juce::jlimit (bpmSlider.getMinimum(), bpmSlider.getMaximum(), lastHostBpm),
                                juce::dontSendNotification);
    }
    else
    {
        bpmSlider.setVisible (false);
        setTempoStyle (bpmSlider, juce::Slider::LinearHorizontal);
    }

    resized();
}

void TessunAudioProcessorEditor::showBpmPopup()
{
    const auto mode = bpmModeBox.getSelectedId();

    if (mode <= bpmAll)
        return;

    struct BpmPanel : public juce::Component
    {
        BpmPanel()
        {
            setSize (360, 74);
            addAndMakeVisible (slider);
        }

        void resized() override
        {
            slider.setBounds (16, 16, juce::jmax (getWidth() - 32, 0), juce::jmax (getHeight() - 32, 0));
        }

        TempoPanelSlider slider;
    };

    auto panel = std::make_unique<BpmPanel>();
    panel->setLookAndFeel (&lookAndFeel);

    auto& slider = panel->slider;
    const auto range = mode == bpmRange;
    slider.setRange (40.0, 250.0, 1.0);
    slider.setSliderStyle (range ? juce::Slider::TwoValueHorizontal : juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    if (range)
        slider.setMinAndMaxValues (rangeMinimum (bpmSlider), rangeMaximum (bpmSlider), juce::dontSendNotification);
    else
        slider.setValue (bpmSlider.getValue(), juce::dontSendNotification);

    const juce::Component::SafePointer<TessunAudioProcessorEditor> safeThis (this);

    // Values go back through bpmSlider's own range, which may be narrower than the panel's.
    const auto copyBack = [safeThis, range, &slider]
    {
        if (auto* editor = safeThis.getComponent())
        {
            if (range)
                setRangeValues (editor->bpmSlider, slider.getMinValue(), slider.getMaxValue());
            else
                setSingleValue (editor->bpmSlider, slider.getValue());

            editor->resized();
        }
    };

    slider.onValueChange = copyBack;

    // One search per drag, when it ends. A range thumb tells of its last move with a message
    // that may come after the release, so the values are copied back first.
    slider.onDragEnd = [safeThis, copyBack]
    {
        copyBack();

        if (auto* editor = safeThis.getComponent())
            editor->beginSearch (1);
    };

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (panel), setBpmButton.getScreenBounds(), nullptr);
    box.setLookAndFeel (&lookAndFeel);
    bpmPopupBox = &box;
}

void TessunAudioProcessorEditor::closeBpmPopup()
{
    dismissCallOut (bpmPopupBox);
}

} // namespace talvoren

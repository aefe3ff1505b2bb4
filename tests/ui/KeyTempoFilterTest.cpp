// The key filter with its panel and the tempo filter with its mode box, its button and its
// pop-up: the choices, the texts, what reaches the search, and the pop-ups opened and closed.

#include "AssertionLog.h"
#include "EditorTestRig.h"
#include "PopUpTestSupport.h"

#include "processor/support/PreviewRenderAccess.h"
#include "ui/lookandfeel/ThemeColours.h"

#include <cmath>

namespace talvoren
{
using namespace testsupport;

namespace
{
const juce::String samplesPath ("/api/v1/samples/search/");
const juce::String filtersPath ("/api/v1/samples/search/filters/");

template <typename Content>
Content* contentOf (juce::CallOutBox* box)
{
    return box != nullptr && box->getNumChildComponents() > 0 ? dynamic_cast<Content*> (box->getChildComponent (0)) : nullptr;
}

/** The slider of the tempo pop-up. */
juce::Slider* popupSlider (juce::CallOutBox* box)
{
    auto* panel = contentOf<juce::Component> (box);
    return panel != nullptr && panel->getNumChildComponents() > 0 ? dynamic_cast<juce::Slider*> (panel->getChildComponent (0)) : nullptr;
}

juce::String queryValue (const juce::var& request, const juce::String& name)
{
    return LocalService::pairValues (request["query"], name).joinIntoString (",");
}

double rangeMinimum (juce::Slider& slider) { return (double) slider.getMinValueObject().getValue(); }
double rangeMaximum (juce::Slider& slider) { return (double) slider.getMaxValueObject().getValue(); }

/** Where the look-and-feel draws a tempo value on a slider's track: 38 px in from the left of
    the slider area, and 86 px in from the right for one value or 38 px for a range. */
float drawnPosition (juce::Slider& slider, double value)
{
    const auto area = slider.getLookAndFeel().getSliderLayout (slider).sliderBounds.toFloat();
    const auto twoValue = slider.getSliderStyle() == juce::Slider::TwoValueHorizontal;
    const auto start = area.getX() + 38.0f;
    const auto end = area.getRight() - (twoValue ? 38.0f : 86.0f);
    return start + (float) ((value - slider.getMinimum()) / (slider.getMaximum() - slider.getMinimum())) * (end - start);
}

} // namespace

class KeyTempoFilterTest : public EditorTest
{
protected:
    /** Opens the window on the desktop, where its pop-ups open beside it, and waits for the
        vocabulary and the first search. The pointer rests in the window's bottom-right corner,
        where no control is and where windows that other tests put at the top left of the
        screen do not reach. */
    EditorTestAccess openOnDesktop()
    {
        openWindow();
        EXPECT_TRUE (showOnDesktopWithFocus (*editor, { 600, 450 }, { 968, 704 })) << "the window never got the focus";
        EXPECT_TRUE (pumpUntil ([this] { return access().filterOptions().ok; })) << "the vocabulary never arrived";
        waitForSearch();
        return access();
    }

    void waitForSearch()
    {
        EXPECT_TRUE (pumpUntil ([this] { return ! access().searchInFlight(); })) << "the search never answered";
    }

    juce::var lastSearch() { return lastOf (requests (samplesPath)); }

    static juce::var lastOf (const juce::var& log) { return log.size() > 0 ? log[log.size() - 1] : juce::var(); }

    /** The host's tempo, as the window picks it up with its next re-render. */
    void setHostTempo (double bpm)
    {
        PreviewRenderTestAccess::setHostBpm (*processor, bpm);
        ASSERT_TRUE (pumpUntil ([&] { return access().lastHostBpm() == bpm; }));
    }

    void closeCallOuts()
    {
        for (auto* box : openCallOuts())
            box->dismiss();

        EXPECT_TRUE (pumpUntil ([] { return openCallOuts().empty(); })) << "a pop-up stayed open";
    }

    void serveTempoRange (int minimum, int maximum)
    {
        auto bpm = std::make_unique<juce::DynamicObject>();
        bpm->setProperty ("minimum", minimum);
        bpm->setProperty ("maximum", maximum);
        auto vocabulary = std::make_unique<juce::DynamicObject>();
        vocabulary->setProperty ("bpm", juce::var (bpm.release()));
        ASSERT_TRUE (service->setFault (filtersPath, 200, "json", juce::var (vocabulary.release())));
    }
};

//==================================================================================================
// The key button and its panel on their own.

TEST (KeyFilterTest, PanelChoicesFollowTheKeyRules)
{
    struct Case
    {
        const char* name;
        const char* startTonic;
        const char* startQuality;
        std::vector<int> choices;   // panel buttons: 0-11 notes, 12 Major, 13 Minor, 14 Atonal, 15 Clear key
        const char* tonic;
        const char* quality;
        const char* text;
    };

    const Case cases[] = {
        { "C, then C again", "", "", { 0, 0 }, "", "", "Key: All" },
        { "a second note replaces the first", "", "", { 0, 2 }, "3", "", "Key: D" },
        { "Minor, then Major", "", "", { 13, 12 }, "", "1", "Key: Major" },
        { "Major twice", "", "", { 12, 12 }, "", "", "Key: All" },
        { "a sharp and Major", "", "", { 1, 12 }, "2", "1", "Key: C#/Db Major" },
        { "A and Minor", "", "", { 9, 13 }, "10", "2", "Key: A Minor" },
        { "the quality keeps the tonic", "5", "", { 12 }, "5", "1", "Key: E Major" },
        { "Atonal, then D", "", "", { 14, 2 }, "3", "", "Key: D" },
        { "D, Minor, then Atonal", "", "", { 2, 13, 14 }, "", "atonal", "Key: Atonal" },
        { "Atonal twice", "", "", { 14, 14 }, "", "", "Key: All" },
        { "unchoosing a note also cancels atonal", "3", "atonal", { 2 }, "", "", "Key: All" },
        { "Clear key", "", "", { 4, 13, 15 }, "", "", "Key: All" },
        { "Clear key with nothing chosen", "", "", { 15 }, "", "", "Key: All" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeyFilterButton key;
        key.tonic = c.startTonic;
        key.quality = c.startQuality;
        int changes = 0;
        key.onChange = [&] { ++changes; };
        KeyPanel panel (key);

        for (auto index : c.choices)
            panel.choose (index);

        EXPECT_EQ (key.tonic, c.tonic);
        EXPECT_EQ (key.quality, c.quality);
        EXPECT_EQ (key.getButtonText(), c.text);
        EXPECT_EQ (changes, (int) c.choices.size()) << "every choice searches, Clear key too";

        // The panel shows the key it leaves.
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (panel.buttons[i]->getToggleState(), key.tonic == juce::String (i + 1)) << "note " << i;

        EXPECT_EQ (panel.buttons[12]->getToggleState(), key.quality == "1");
        EXPECT_EQ (panel.buttons[13]->getToggleState(), key.quality == "2");
        EXPECT_EQ (panel.buttons[14]->getToggleState(), key.quality == "atonal");
        EXPECT_FALSE (panel.buttons[15]->getToggleState());
    }
}

TEST (KeyFilterTest, TheButtonNamesTheKeyFromTheNoteTable)
{
    struct Case
    {
        const char* tonic;
        const char* quality;
        const char* text;
    };

    const Case cases[] = {
        { "", "", "Key: All" },         { "1", "", "Key: C" },          { "12", "", "Key: B" },
        { "7", "2", "Key: F#/Gb Minor" }, { "11", "1", "Key: A#/Bb Major" }, { "", "atonal", "Key: Atonal" },
        { "", "2", "Key: Minor" },      { "", "7", "Key: Minor" },      { "13", "", "Key: All" },
        { "0", "1", "Key: Major" },     { "x", "", "Key: All" },        { "3", "atonal", "Key: D Atonal" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tonic) + "/" + c.quality);
        KeyFilterButton key;
        key.tonic = c.tonic;
        key.quality = c.quality;
        key.updateText();
        EXPECT_EQ (key.getButtonText(), c.text);
    }

    KeyFilterButton key;
    int changes = 0;
    key.onChange = [&] { ++changes; };
    key.tonic = "3";
    key.quality = "2";
    key.clear();
    EXPECT_TRUE (key.tonic.isEmpty());
    EXPECT_TRUE (key.quality.isEmpty());
    EXPECT_EQ (key.getButtonText(), "Key: All");
    EXPECT_EQ (changes, 0) << "clear does not search";
}

TEST (KeyFilterTest, ThePanelIsAKeyboardOfSixteenButtons)
{
    struct Expected
    {
        const char* text;
        juce::Rectangle<int> bounds;
    };

    const Expected expected[] = {
        { "C", { 10, 68, 33, 38 } },       { "C#/Db", { 29, 24, 35, 38 } },  { "D", { 47, 68, 33, 38 } },
        { "D#/Eb", { 66, 24, 35, 38 } },   { "E", { 84, 68, 33, 38 } },      { "F", { 121, 68, 33, 38 } },
        { "F#/Gb", { 140, 24, 35, 38 } },  { "G", { 158, 68, 33, 38 } },     { "G#/Ab", { 177, 24, 35, 38 } },
        { "A", { 195, 68, 33, 38 } },      { "A#/Bb", { 214, 24, 35, 38 } }, { "B", { 232, 68, 33, 38 } },
        { "Major", { 10, 118, 126, 38 } }, { "Minor", { 144, 118, 126, 38 } }, { "Atonal", { 10, 166, 260, 38 } },
        { "Clear key", { 10, 214, 260, 32 } },
    };

    KeyFilterButton key;
    KeyPanel panel (key);
    EXPECT_EQ (panel.getWidth(), 280);
    EXPECT_EQ (panel.getHeight(), 260);
    ASSERT_EQ (panel.buttons.size(), 16);

    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (expected[i].text);
        auto* button = panel.buttons[i];
        EXPECT_EQ (button->getButtonText(), expected[i].text);
        EXPECT_EQ (button->getBounds(), expected[i].bounds);
        EXPECT_EQ (button->getTooltip(), i < 15 ? juce::String (expected[i].text) : juce::String());
        EXPECT_EQ (button->getParentComponent(), &panel);
        EXPECT_TRUE (button->isVisible());
        EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId), ThemeColours::panel);
        EXPECT_EQ (button->findColour (juce::TextButton::buttonOnColourId), ThemeColours::lime);
        EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId), ThemeColours::white);
        EXPECT_EQ (button->findColour (juce::TextButton::textColourOnId), ThemeColours::black);
    }

    // The panel's choices reach a button that is still there, and nothing once it has gone.
    auto owner = std::make_unique<KeyFilterButton>();
    KeyPanel orphan (*owner);
    owner.reset();
    orphan.choose (3);
    orphan.refreshButtons();
    EXPECT_FALSE (orphan.buttons[3]->getToggleState());
}

//==================================================================================================
// The key panel in the window.

TEST_F (KeyTempoFilterTest, TheKeyPanelOpensChoosesAndClosesWithPointerOnWindow)
{
    auto window = openOnDesktop();

    auto& key = window.keyFilter();
    key.triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return openCallOuts().size() == 1; }));
    auto* box = openCallOuts().front();
    juce::Component::SafePointer<KeyPanel> panel (contentOf<KeyPanel> (box));
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->owner.getComponent(), &key);
    EXPECT_EQ (&panel->getLookAndFeel(), &window.lookAndFeel());
    EXPECT_EQ (&box->getLookAndFeel(), &window.lookAndFeel());

    // The arrow points at the key button: the box lies beside it, over its middle.
    const auto button = key.getScreenBounds();
    EXPECT_TRUE (box->getY() >= button.getCentreY() || box->getBottom() <= button.getCentreY()) << box->getBounds().toString();
    EXPECT_TRUE (box->getX() <= button.getCentreX() && box->getRight() >= button.getCentreX()) << box->getBounds().toString();

    // A choice searches at once and the panel stays open for the next one.
    const auto choose = [&] (int index)
    {
        panel->buttons[index]->triggerClick();
        const auto searches = requestCount (samplesPath);
        EXPECT_TRUE (pumpUntil ([&] { return requestCount (samplesPath) > searches && ! window.searchInFlight(); }));
    };

    choose (9);
    EXPECT_EQ (key.getButtonText(), "Key: A");
    ASSERT_NE (panel, nullptr) << "the panel stays open";
    EXPECT_TRUE (panel->buttons[9]->getToggleState());
    EXPECT_EQ (queryValue (lastSearch(), "key_tonic"), "10");
    EXPECT_EQ (queryValue (lastSearch(), "page"), "1");

    choose (13);
    EXPECT_EQ (key.getButtonText(), "Key: A Minor");
    EXPECT_EQ (queryValue (lastSearch(), "key_quality"), "2");
    ASSERT_NE (panel, nullptr) << "the panel stays open";
    EXPECT_TRUE (box->isVisible());

    choose (15);
    EXPECT_EQ (key.getButtonText(), "Key: All");
    EXPECT_EQ (queryValue (lastSearch(), "key_tonic"), "");
    EXPECT_EQ (queryValue (lastSearch(), "key_quality"), "");

    // Escape closes it, and the panel goes with its box.
    box->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpUntil ([&] { return panel == nullptr; })) << "the panel outlived its box";
    EXPECT_TRUE (openCallOuts().empty());
}

TEST_F (KeyTempoFilterTest, ClosingTheWindowClosesItsPopUpsWithPointerOnWindow)
{
    auto window = openOnDesktop();
    window.keyFilter().showKeyPanel();
    window.bpmModeBox().setSelectedId (2, juce::sendNotificationSync);
    ASSERT_EQ (openCallOuts().size(), 2u);
    juce::Component::SafePointer<KeyPanel> panel;

    for (auto* box : openCallOuts())
        if (auto* keyPanel = contentOf<KeyPanel> (box))
            panel = keyPanel;

    ASSERT_NE (panel, nullptr);

    closeWindow();
    EXPECT_TRUE (pumpUntil ([] { return openCallOuts().empty(); }));
    EXPECT_EQ (panel, nullptr);
}

//==================================================================================================
// The tempo filter.

TEST_F (KeyTempoFilterTest, ChoosingExactStartsFromTheHostTempoSearchesAndOpensThePopUpWithPointerOnWindow)
{
    struct Case
    {
        double hostTempo;
        double value;   // held in the service's range of 60 to 200, in steps of 1
    };

    const Case cases[] = { { 120.0, 120.0 }, { 97.6, 98.0 }, { 45.0, 60.0 }, { 300.0, 200.0 } };

    serveTempoRange (60, 200);

    // Searches find nothing: nothing here checks the rows, and the 40 built and painted for each
    // answer take much of a sanitizer build's time.
    ASSERT_TRUE (service->setFault (samplesPath, 200, "json", juce::JSON::parse (R"({"count": 0, "results": []})")));
    auto window = openOnDesktop();
    auto& slider = window.bpmSlider();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hostTempo);
        setHostTempo (c.hostTempo);
        slider.setValue (150.0, juce::dontSendNotification);   // a value of an earlier choice
        const auto searches = requestCount (samplesPath);

        window.bpmModeBox().setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (slider.getValue(), c.value);
        EXPECT_TRUE (window.searchInFlight());
        ASSERT_EQ (openCallOuts().size(), 1u);
        auto* box = openCallOuts().front();
        EXPECT_EQ (window.bpmPopupBox().getComponent(), box);

        // The pop-up's slider spans 40 to 250 whatever the service's range.
        auto* panelSlider = popupSlider (box);
        ASSERT_NE (panelSlider, nullptr);
        EXPECT_EQ (panelSlider->getSliderStyle(), juce::Slider::LinearHorizontal);
        EXPECT_EQ (panelSlider->getMinimum(), 40.0);
        EXPECT_EQ (panelSlider->getMaximum(), 250.0);
        EXPECT_EQ (panelSlider->getInterval(), 1.0);
        EXPECT_EQ (panelSlider->getValue(), c.value);
        EXPECT_EQ (panelSlider->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (panelSlider->getBounds(), juce::Rectangle<int> (16, 16, 328, 42));
        EXPECT_EQ (box->getChildComponent (0)->getBounds().getWidth(), 360);
        EXPECT_EQ (box->getChildComponent (0)->getBounds().getHeight(), 74);

        // It points at the tempo button.
        const auto button = window.setBpmButton().getScreenBounds();
        EXPECT_TRUE (box->getX() <= button.getCentreX() && box->getRight() >= button.getCentreX()) << box->getBounds().toString();

        waitForSearch();

        // One read of the log: each read is a round trip to the service.
        const auto log = requests (samplesPath);
        const auto search = lastOf (log);
        EXPECT_EQ (log.size(), searches + 1);
        EXPECT_EQ (queryValue (search, "page"), "1");
        EXPECT_EQ (queryValue (search, "bpm_method"), "exact");
        EXPECT_EQ (queryValue (search, "bpm__exact"), juce::String ((int) c.value));
        EXPECT_TRUE (window.setBpmButton().isVisible());
        EXPECT_EQ (window.setBpmButton().getButtonText(), juce::String ((int) c.value) + " BPM");
        closeCallOuts();

        // Back to All: a search without a tempo, no pop-up, and the button goes.
        window.bpmModeBox().setSelectedId (1, juce::sendNotificationSync);
        EXPECT_TRUE (openCallOuts().empty());
        waitForSearch();
        EXPECT_EQ (requestCount (samplesPath), searches + 2);
        EXPECT_EQ (queryValue (lastSearch(), "bpm_method"), "");
        EXPECT_FALSE (window.setBpmButton().isVisible());
    }
}

TEST_F (KeyTempoFilterTest, ChoosingRangeKeepsItsValuesAndOpensThePopUpWithPointerOnWindow)
{
    auto window = openOnDesktop();
    auto& slider = window.bpmSlider();

    window.bpmModeBox().setSelectedId (3, juce::sendNotificationSync);
    ASSERT_EQ (openCallOuts().size(), 1u);
    auto* panelSlider = popupSlider (openCallOuts().front());
    ASSERT_NE (panelSlider, nullptr);
    EXPECT_EQ (panelSlider->getSliderStyle(), juce::Slider::TwoValueHorizontal);
    EXPECT_EQ (panelSlider->getMinValue(), rangeMinimum (slider));
    EXPECT_EQ (panelSlider->getMaxValue(), rangeMaximum (slider));
    EXPECT_EQ (window.setBpmButton().getButtonText(),
               juce::String ((int) rangeMinimum (slider)) + juce::String::charToString (0x2013)
                   + juce::String ((int) rangeMaximum (slider)) + " BPM");
    waitForSearch();
    EXPECT_EQ (queryValue (lastSearch(), "bpm_method"), "range");
    closeCallOuts();

    // Range values set in the pop-up survive Exact and come back with Range.
    slider.setMinAndMaxValues (90, 131, juce::dontSendNotification);
    window.bpmModeBox().setSelectedId (2, juce::sendNotificationSync);
    closeCallOuts();
    window.bpmModeBox().setSelectedId (3, juce::sendNotificationSync);
    ASSERT_EQ (openCallOuts().size(), 1u);
    panelSlider = popupSlider (openCallOuts().front());
    EXPECT_EQ (panelSlider->getMinValue(), 90.0);
    EXPECT_EQ (panelSlider->getMaxValue(), 131.0);
    EXPECT_EQ (window.setBpmButton().getButtonText(), juce::String ("90") + juce::String::charToString (0x2013) + "131 BPM");
    waitForSearch();
    EXPECT_EQ (queryValue (lastSearch(), "bpm__min"), "90");
    EXPECT_EQ (queryValue (lastSearch(), "bpm__max"), "131");
    closeCallOuts();

    // The tempo button opens the pop-up again, in pack results not at all.
    const auto searches = requestCount (samplesPath);
    window.setBpmButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return openCallOuts().size() == 1; }));
    closeCallOuts();
    EXPECT_EQ (requestCount (samplesPath), searches) << "opening the pop-up searches nothing";

    window.setResultKind (true);
    waitForSearch();
    EXPECT_FALSE (window.setBpmButton().isVisible()) << "no tempo button in pack results";
    window.bpmModeBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FALSE (window.setBpmButton().isVisible());
    closeCallOuts();
}

TEST_F (KeyTempoFilterTest, TheTempoButtonReadsTheValueOrTheRange)
{
    struct Case
    {
        int mode;
        double value, minimum, maximum;
        const char* text;
    };

    // The range of a new window, 40 to 250, holds every value here.
    const Case cases[] = {
        { 2, 120, 0, 0, "120 BPM" },
        { 2, 40, 0, 0, "40 BPM" },
        { 3, 0, 90, 131, "90\xe2\x80\x93" "131 BPM" },
        { 3, 0, 40, 250, "40\xe2\x80\x93" "250 BPM" },
        { 3, 0, 120, 120, "120\xe2\x80\x93" "120 BPM" },
    };

    serveTempoRange (40, 250);
    openWindow();
    auto window = access();
    ASSERT_TRUE (pumpUntil ([&] { return window.filterOptions().ok; }));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // As the mode box and the pop-up leave the controls, without opening the pop-up.
        window.bpmModeBox().setSelectedId (c.mode, juce::dontSendNotification);
        window.updateBpmControls();

        if (c.mode == 3)
            window.bpmSlider().setMinAndMaxValues (c.minimum, c.maximum, juce::dontSendNotification);
        else
            window.bpmSlider().setValue (c.value, juce::dontSendNotification);

        editor->resized();
        EXPECT_EQ (window.setBpmButton().getButtonText(), juce::String (juce::CharPointer_UTF8 (c.text)));
        EXPECT_TRUE (window.setBpmButton().isVisible());
        EXPECT_FALSE (window.bpmSlider().isVisible()) << "the slider itself is never shown";
    }
}

TEST_F (KeyTempoFilterTest, APopUpDragCopiesBackThroughTheServiceRangeAndSearchesOnceWithPointerOnWindow)
{
    // The service's range is 60 to 200; the pop-up's is always 40 to 250.
    serveTempoRange (60, 200);

    // Searches find nothing: nothing here checks the rows, and the 40 built and painted for each
    // answer take much of a sanitizer build's time.
    ASSERT_TRUE (service->setFault (samplesPath, 200, "json", juce::JSON::parse (R"({"count": 0, "results": []})")));
    auto window = openOnDesktop();
    auto& slider = window.bpmSlider();

    enum Thumb { single, minimum, maximum };

    struct Case
    {
        const char* name;
        Thumb thumb;
        double from, to;   // the dragged thumb's value before and after
        double value, rangeMinimum, rangeMaximum;   // what bpmSlider holds and the request sends
        const char* text;
        bool releasedAtOnce = false;   // before the message loop runs again
    };

    // Exact starts at the host tempo (120); Range at the service's ends.
    const Case cases[] = {
        { "exact, below the service's range", single, 120, 45, 60, 0, 0, "60 BPM" },
        { "exact, inside it", single, 120, 150, 150, 0, 0, "150 BPM" },
        { "the range's minimum below it", minimum, 60, 45, 0, 60, 200, "60\xe2\x80\x93" "200 BPM" },
        { "the range's maximum above it", maximum, 200, 230, 0, 60, 200, "60\xe2\x80\x93" "200 BPM" },
        { "the range's maximum inside it", maximum, 200, 170, 0, 60, 170, "60\xe2\x80\x93" "170 BPM" },
        { "the range's maximum released at once", maximum, 170, 120, 0, 60, 120, "60\xe2\x80\x93" "120 BPM", true },
        { "the range's minimum released at once", minimum, 60, 100, 0, 100, 120, "100\xe2\x80\x93" "120 BPM", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window.bpmModeBox().setSelectedId (1, juce::sendNotificationSync);
        window.bpmModeBox().setSelectedId (c.thumb == single ? 2 : 3, juce::sendNotificationSync);
        closeCallOuts();
        waitForSearch();
        ASSERT_TRUE (waitForBackgroundJobs());
        const auto searches = requestCount (samplesPath);

        // The tempo button's pop-up, used before the message loop runs again: a call-out box
        // closes itself once another process takes the focus.
        window.showBpmPopup();
        ASSERT_EQ (openCallOuts().size(), 1u);
        auto* panelSlider = popupSlider (openCallOuts().front());
        ASSERT_NE (panelSlider, nullptr);

        const auto thumbValue = [&]
        {
            return c.thumb == single ? panelSlider->getValue()
                                     : c.thumb == minimum ? panelSlider->getMinValue() : panelSlider->getMaxValue();
        };

        // Press on the thumb where it is drawn, drag it pixel by pixel to where the new value is
        // drawn, release.
        const auto y = (float) panelSlider->getHeight() / 2.0f;
        const juce::Point<float> press (drawnPosition (*panelSlider, c.from), y);
        panelSlider->mouseDown (mouseEvent (*panelSlider, press, press));
        EXPECT_EQ (thumbValue(), c.from) << "a press on a thumb leaves its value";

        const auto distance = drawnPosition (*panelSlider, c.to) - press.x;
        const auto steps = (int) std::ceil (std::abs (distance));

        for (int i = 1; i <= steps; ++i)
            panelSlider->mouseDrag (mouseEvent (*panelSlider, press.translated (distance * (float) i / (float) steps, 0.0f), press));

        EXPECT_EQ (thumbValue(), c.to) << "the pop-up shows the value unclamped";

        // While dragging, the window follows within the service's range and does not search; a
        // range slider tells of its values with its next message.
        if (! c.releasedAtOnce)
        {
            EXPECT_TRUE (pumpUntil ([&] { return window.setBpmButton().getButtonText() == juce::String (juce::CharPointer_UTF8 (c.text)); }, 2000))
                << window.setBpmButton().getButtonText();

            if (c.thumb == single)
                EXPECT_EQ (slider.getValue(), c.value);
            else
            {
                EXPECT_EQ (rangeMinimum (slider), c.rangeMinimum);
                EXPECT_EQ (rangeMaximum (slider), c.rangeMaximum);
            }

            EXPECT_FALSE (window.searchInFlight()) << "no search while the thumb moves";
            EXPECT_EQ (requestCount (samplesPath), searches);
        }

        panelSlider->mouseUp (mouseEvent (*panelSlider, press.translated (distance, 0.0f), press, juce::ModifierKeys()));
        EXPECT_TRUE (window.searchInFlight()) << "the drag's end searches";
        EXPECT_EQ (window.setBpmButton().getButtonText(), juce::String (juce::CharPointer_UTF8 (c.text)));
        waitForSearch();
        ASSERT_TRUE (waitForBackgroundJobs());

        // One read of the log: each read is a round trip to the service.
        const auto log = requests (samplesPath);
        const auto search = lastOf (log);
        EXPECT_EQ (log.size(), searches + 1) << "one search per drag";
        EXPECT_EQ (queryValue (search, "page"), "1");

        if (c.thumb == single)
        {
            EXPECT_EQ (queryValue (search, "bpm_method"), "exact");
            EXPECT_EQ (queryValue (search, "bpm__exact"), juce::String ((int) c.value));
        }
        else
        {
            EXPECT_EQ (queryValue (search, "bpm_method"), "range");
            EXPECT_EQ (queryValue (search, "bpm__min"), juce::String ((int) c.rangeMinimum));
            EXPECT_EQ (queryValue (search, "bpm__max"), juce::String ((int) c.rangeMaximum));
        }

        closeCallOuts();
    }
}

TEST_F (KeyTempoFilterTest, TheTempoSliderIsReadOnlyInItsOwnStyle)
{
    // A slider asked for its single value while it holds a range (or the other way round) trips
    // an assertion in a debug build; each road that changes the tempo mode is taken from Range.
    struct Case
    {
        const char* name;
        std::function<void (EditorTestAccess&)> leaveRange;
        int mode;
    };

    const std::vector<Case> cases {
        { "Clear filters", [] (EditorTestAccess& w) { w.clearAllFilters(); }, 1 },
        { "the tempo's clear button", [] (EditorTestAccess& w) { w.clearFilter (5); }, 1 },
        { "a publisher link", [] (EditorTestAccess& w) { w.filterByPublisher (w.filterOptions().labels[0].second); }, 1 },
        { "Exact", [] (EditorTestAccess& w)
          {
              w.bpmModeBox().setSelectedId (2, juce::dontSendNotification);
              w.updateBpmControls();
          }, 2 },
    };

    openWindow();
    auto window = access();
    ASSERT_TRUE (pumpUntil ([&] { return window.filterOptions().ok; }));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window.bpmModeBox().setSelectedId (3, juce::dontSendNotification);
        window.updateBpmControls();
        window.bpmSlider().setMinAndMaxValues (130, 140, juce::dontSendNotification);
        // The slider's own messages of these values are delivered before the search answers.
        window.beginSearch (1);
        waitForSearch();

        std::string log;
        {
            AssertionLog assertions;
            c.leaveRange (window);
            editor->resized();
            waitForSearch();
            log = assertions.text();
        }

        EXPECT_TRUE (log.find ("juce_Slider") == std::string::npos) << log;
        EXPECT_EQ (window.bpmModeBox().getSelectedId(), c.mode);
        EXPECT_NE (window.bpmSlider().getSliderStyle(), juce::Slider::TwoValueHorizontal);
    }
}

} // namespace talvoren

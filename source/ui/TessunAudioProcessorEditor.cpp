/*
 * Builds the plug-in window: the constructor adds the controls, and the setup helpers style them
 * and route their callbacks into searching, paging, filtering, pack navigation and preview. It
 * then sizes the window and starts a 33 ms timer, while network and secret-store work waits until
 * the showing watcher first reports the window shown. Each timer tick updates row hover and
 * keyboard selection, lets a temporary status expire, and checks whether the window is shown. The
 * tick also schedules the heartbeat and release check, follows the host's volume and tempo,
 * updates the playing row and hands queued X events to JUCE. The destructor reports the close,
 * cancels preview work and closes the window's menus.
 */
#include "TessunAudioProcessorEditor.h"

#include <TessunBinaryData.h>

#include "ui/QueuedXEvents.h"
#include "ui/lookandfeel/ComponentFlags.h"
#include "ui/lookandfeel/ControlStyles.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/widgets/MenuClosing.h"
#include "ui/widgets/PackConfirmation.h"
#include "ui/widgets/ResultRow.h"
#include "ui/widgets/SignInPanel.h"

#include <cmath>

namespace talvoren
{
namespace
{
// Width and height pairs: 560 by 620 at least, 1400 by 1000 at most, and 980 by 720 when opened;
// the rules and the resize limits both take them.
constexpr juce::Point<int> minimumSize { 560, 620 }, maximumSize { 1400, 1000 }, openingSize { 980, 720 };
} // namespace

TessunAudioProcessorEditor::TessunAudioProcessorEditor (TessunAudioProcessor& p)
    : juce::AudioProcessorEditor (p), sizeRules (minimumSize, maximumSize, openingSize), processor (p)
{
    // Paired with setLookAndFeel (nullptr) in the destructor, so no child is left pointing at this
    // look-and-feel once the editor goes.
    setLookAndFeel (&lookAndFeel);
    setOpaque (true);

    // Applying the limits already gives the empty window its minimum size.
    setResizable (true, true);
    setResizeLimits (minimumSize.x, minimumSize.y, maximumSize.x, maximumSize.y);

    // Without a parsable embedded SVG the button simply has no image.
    if (auto logo = juce::Drawable::createFromImageData (TessunBinaryData::logo_svg, (size_t) TessunBinaryData::logo_svgSize))
        logoButton.setImages (logo.get());

    logoButton.onClick = [] { catalogueServiceUrl().launchInDefaultBrowser(); };
    logoButton.setTooltip ("Open Talvoren Sounds");
    logoButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // These start visible; the clear-search button, the per-filter clear buttons and the
    // empty-list label are added hidden elsewhere.
    for (auto* control : std::initializer_list<juce::Component*> {
             &logoButton, &updateLink, &signInButton, &searchBox, &soundsButton, &packsButton,
             &packTitleButton, &backToPacksButton, &returnToPackButton, &tempoSyncButton, &pitchButton,
             &repeatModeBox, &resultsViewport, &typeFilter, &genreFilter, &instrumentFilter, &keyFilter,
             &bpmModeBox, &bpmSlider, &labelFilter, &sortBox, &clearFiltersButton })
        addAndMakeVisible (control);

    setupHeader();
    setupResultKindControls();
    setupFilterBar();
    setupPreviewControls();
    setupResultList();
    setupFooter();

    // Signed out until the stored token has been read, once the window is first shown.
    signInButton.setButtonText ("Sign In");

    setSize (openingSize.x, openingSize.y);
    addAndMakeVisible (accountLabel);
    styleLabel (accountLabel, 14.0f, ThemeColours::white, false);

    // The sizes it went through while being built are the window's own, not the user's.
    sizeRules.reset();
    resized();

    startTimer (33);
    updateBpmControls();

    // Nothing here reaches the network or the secret store: that starts when the window is shown.
    showingWatcher.check();
}

TessunAudioProcessorEditor::~TessunAudioProcessorEditor()
{
    reportActivity ("closed");

    // A preview job still running stops at its next check, and its result is dropped.
    previewRequestCounter->fetch_add (1);
    processor.clearPreview();

    // The window's menus and its tempo pop-up go with it; other instances keep theirs open.
    closeMenusInside (*getTopLevelComponent());
    closeBpmPopup();

    setLookAndFeel (nullptr);
}

void TessunAudioProcessorEditor::setupHeader()
{
    updateLink.setVisible (false);
    updateLink.setColour (juce::HyperlinkButton::textColourId, ThemeColours::lime);
    updateLink.setFont (lookAndFeel.makeFont (11.0f, true), false, juce::Justification::centredLeft);
    updateLink.setTooltip ("Download the latest Talvoren Tessun");

    signInButton.setColour (juce::TextButton::buttonColourId, ThemeColours::ink);

    // The window paints the search field's pill; the box itself draws only its text.
    searchBox.setOpaque (false);
    searchBox.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    searchBox.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    searchBox.setColour (juce::TextEditor::textColourId, ThemeColours::ink);
    searchBox.setTextToShowWhenEmpty ("Search Talvoren Sounds", ThemeColours::ink);
    searchBox.setFont (lookAndFeel.makeFont (18.0f, true));
    searchBox.setJustification (juce::Justification::centred);
    searchBox.setBorder (juce::BorderSize<int> (0, 16, 0, 40));
    // Return and Escape also travel on to the parents; onReturnKey still fires for Return.
    searchBox.setEscapeAndReturnKeysConsumed (false);
    searchBox.onReturnKey = [this] { beginSearch (1); };
    // Keeps the clear button's visibility in step with typing; clearSearchText() hides it itself
    // because clear() tells no listener.
    searchBox.onTextChange = [this] { clearSearchButton.setVisible (searchBox.getText().isNotEmpty()); };

    // U+00D7, the multiplication sign, drawn as the cross.
    clearSearchButton.setButtonText (juce::String::charToString ((juce::juce_wchar) 0x00d7));
    clearSearchButton.setName ("Clear search term");
    clearSearchButton.setTooltip ("Clear search term (keep filters)");
    clearSearchButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    clearSearchButton.setColour (juce::TextButton::textColourOffId, ThemeColours::ink);
    // Empties only the query, gives focus back to the box and searches page 1 with the filters as
    // they are.
    clearSearchButton.onClick = [this]
    {
        clearSearchText();
        searchBox.grabKeyboardFocus();
        beginSearch (1);
    };
    addChildComponent (clearSearchButton);
}

void TessunAudioProcessorEditor::setupResultKindControls()
{
    setupToggleButton (soundsButton, true);
    setupToggleButton (packsButton, false);
    soundsButton.onClick = [this] { setResultKind (false); };
    packsButton.onClick = [this] { setResultKind (true); };

    packTitleButton.setColour (juce::TextButton::buttonColourId, ThemeColours::panel);
    packTitleButton.setColour (juce::TextButton::textColourOffId, ThemeColours::white);
    // Only shows the open pack's title; clicks pass through to whatever lies beneath.
    packTitleButton.setInterceptsMouseClicks (false, false);

    for (auto* button : { &backToPacksButton, &returnToPackButton })
    {
        button->setColour (juce::TextButton::buttonColourId, ThemeColours::panel);
        button->setColour (juce::TextButton::textColourOffId, ThemeColours::white);
    }

    backToPacksButton.setTooltip ("Back to pack results");
    returnToPackButton.setTooltip ("Return to the last opened pack");
    backToPacksButton.onClick = [this] { backToPackResults(); };
    returnToPackButton.onClick = [this] { returnToLastPack(); };

    for (auto* button : { &packTitleButton, &backToPacksButton, &returnToPackButton })
        button->setVisible (false);
}

void TessunAudioProcessorEditor::setupFilterBar()
{
    for (auto* box : { &typeFilter, &bpmModeBox, &sortBox, &repeatModeBox })
        styleComboBox (*box);

    // Items are numbered from 1, so the id is the processor's repeat mode plus one: mode 2 selects
    // id 3, "One-shot: Closed hats".
    repeatModeBox.addItemList ({ "One-shot: Kick", "One-shot: Snare", "One-shot: Closed hats",
                                 "One-shot: Sixteenths", "One-shot: Open hat", "One Shot: Loop Off" }, 1);
    repeatModeBox.setSelectedId (processor.getRepeatMode() + 1, juce::dontSendNotification);

    // Id 1 means no tempo filter; the onChange below treats ids 2 and 3 as a tempo to choose.
    bpmModeBox.addItemList ({ "BPM: All", "BPM: Exact", "BPM: Range" }, 1);
    bpmModeBox.setSelectedId (1, juce::dontSendNotification);

    typeFilter.setTooltip ("Choose a type, or Type: All to clear this filter.");
    bpmModeBox.setTooltip ("Choose Exact or Range, or BPM: All to clear the tempo filter.");
    repeatModeBox.setTooltip ("Choose how one-shot previews repeat on the DAW beat grid");

    // Whole tempos from 40 to 250 BPM, starting at 120.
    bpmSlider.setRange (40.0, 250.0, 1.0);
    bpmSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    bpmSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    bpmSlider.setValue (120.0, juce::dontSendNotification);
    bpmSlider.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    resetBpmRangeToEnds();

    clearFiltersButton.setColour (juce::TextButton::buttonColourId, ThemeColours::ink);
    clearFiltersButton.setColour (juce::TextButton::textColourOffId, ThemeColours::white);
    clearFiltersButton.onClick = [this] { clearAllFilters(); };

    // Parallel arrays: index i pairs a control, its word and clearFilterButtons[i], and
    // clearFilter receives the same i; i = 4 is keyFilter with the title "Clear Key filter".
    const std::array<juce::Component*, 6> filterControls { &typeFilter, &genreFilter, &instrumentFilter,
                                                          &labelFilter, &keyFilter, &bpmModeBox };
    const std::array<const char*, 6> filterWords { "Type", "Genre", "Instrument", "Label", "Key", "BPM" };

    for (int i = 0; i < 6; ++i)
    {
        auto& clearButton = clearFilterButtons[(size_t) i];
        const auto text = juce::String ("Clear ") + filterWords[(size_t) i] + " filter";
        clearButton.setTitle (text);
        clearButton.setTooltip (text);
        clearButton.onClick = [this, i] { clearFilter (i); };
        // Added as a hidden child of its filter control, so it stays out of sight until something
        // shows it.
        filterControls[(size_t) i]->addChildComponent (clearButton);
    }

    // Every filter change restarts at page 1; while a search runs, beginSearch keeps only the
    // latest page as pending.
    typeFilter.onChange = [this] { beginSearch (1); };
    sortBox.onChange = [this] { beginSearch (1); };

    for (auto* filter : { &genreFilter, &instrumentFilter, &labelFilter })
        filter->onChange = [this] { beginSearch (1); };

    keyFilter.onChange = [this] { beginSearch (1); };

    addAndMakeVisible (filtersButton);
    addAndMakeVisible (setBpmButton);
    filtersButton.onClick = [this]
    {
        showFilters = ! showFilters;
        resized();
    };
    setBpmButton.onClick = [this] { showBpmPopup(); };

    // The tempo controls are brought up to date with the new mode before the search that uses
    // them; Exact or Range also opens the tempo pop-up, and BPM: All only searches.
    bpmModeBox.onChange = [this]
    {
        updateBpmControls();
        beginSearch (1);

        if (bpmModeBox.getSelectedId() > 1)
            showBpmPopup();
    };
}

void TessunAudioProcessorEditor::setupPreviewControls()
{
    // Tempo sync starts from the processor's stored state, while pitch always starts off at zero.
    setupToggleButton (tempoSyncButton, processor.isTempoSyncOn());
    setupToggleButton (pitchButton, false);
    pitchButton.setTooltip ("Drag or scroll up/down to shift pitch by +/-12 semitones. Double-click to reset.");

    // A new window starts at "Pitch: 0", so the processor's pitch follows it: a preview that is
    // still loaded is rendered again at its own pitch.
    processor.requestedPitch = 0;
    processor.renderPreview (processor.hostBpm);

    pitchButton.onChange = [this] (int semitones)
    {
        preparedPreviews->clear();   // prepared at the old pitch
        processor.requestPreviewPitch (semitones);
    };
    tempoSyncButton.onClick = [this] { tempoSyncClicked(); };
    repeatModeBox.onChange = [this] { repeatModeChanged(); };
}

void TessunAudioProcessorEditor::setupResultList()
{
    // Vertical scroll bar only.
    resultsViewport.setScrollBarsShown (true, false, false, false);
    resultsViewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId,
                                                      ThemeColours::white.withAlpha ((juce::uint8) 0x40));
    // The list shows eight placeholder rows until the first search's rows replace them through
    // setResults.
    showPlaceholderRows();
    resultsContent.setVisible (true);
    // False: the viewport does not take ownership of the content component.
    resultsViewport.setViewedComponent (&resultsContent, false);

    styleLabel (emptyResultsLabel, 16.0f, ThemeColours::white, false);
    emptyResultsLabel.setJustificationType (juce::Justification::centred);
    emptyResultsLabel.setText ("No samples in this pack match the selected filters.\n"
                               "Try changing or clearing the filters to see more samples.",
                               juce::dontSendNotification);
    // Hidden until a search leaves the list empty or fails with no rows shown.
    resultsContent.addChildComponent (emptyResultsLabel);
}

void TessunAudioProcessorEditor::setupFooter()
{
    addAndMakeVisible (statusLabel);

    for (auto* button : { &firstPageButton, &previousPageButton, &nextPageButton, &lastPageButton })
        addAndMakeVisible (button);

    addAndMakeVisible (pageLabel);
    styleLabel (pageLabel, 16.0f, ThemeColours::white, true);
    pageLabel.setJustificationType (juce::Justification::centred);

    // On page 3 of 7, previous asks for page 2 and last for page 7; updatePaging disables them at
    // the ends and while a search runs, and turnPage raises anything below 1 to 1.
    firstPageButton.onClick = [this] { turnPage (1); };
    previousPageButton.onClick = [this] { turnPage (currentPage - 1); };
    nextPageButton.onClick = [this] { turnPage (currentPage + 1); };
    lastPageButton.onClick = [this] { turnPage (totalPages); };
    updatePaging();

    addAndMakeVisible (volumeSlider);
    volumeSlider.setName ("Preview volume");
    componentFlags::set (volumeSlider, componentFlags::previewVolume, true);
    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    volumeSlider.setRange (0.0, 1.0, 0.001);
    volumeSlider.setValue (processor.getPreviewGain(), juce::dontSendNotification);
    volumeSlider.setTooltip ("Preview volume - drag to adjust; far left mutes");
    // A double-click sets full volume.
    volumeSlider.setDoubleClickReturnValue (true, 1.0);
    volumeSlider.onValueChange = [this] { volumeChanged(); };

    styleLabel (statusLabel, 14.0f, ThemeColours::white, false);
    signInButton.onClick = [this] { signInClicked(); };
}

void TessunAudioProcessorEditor::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto mouse = juce::Desktop::getMousePosition();
    // Screen coordinates, so rows scrolled out of the viewport cannot count as hovered.
    const auto mouseInList = resultsViewport.getScreenBounds().contains (mouse);

    // Keyboard selection ends once the mouse really moves inside the list.
    if (keyboardSelecting && mouseInList)
    {
        // Distance from where keyboard selection began: a move of 3 px across and 1 px down gives
        // about 3.16, truncated to 3, which ends it; 1 px each way gives 1 and keeps it.
        const auto moved = (int) std::hypot ((double) (mouse.x - keyboardSelectMousePosition.x),
                                             (double) (mouse.y - keyboardSelectMousePosition.y));

        if (moved > 2)
        {
            keyboardSelecting = false;

            for (auto& row : resultRows)
            {
                row->keyboardMode = false;
                row->keyboardSelected = false;
                row->repaint();
            }
        }
    }

    for (auto& row : resultRows)
    {
        // Repaints a row only when its hover state actually flips.
        const auto hovered = mouseInList && row->getScreenBounds().contains (mouse);

        if (hovered != row->hovered)
        {
            row->hovered = hovered;
            row->repaint();
        }
    }

    // After the four seconds the default text comes back only if the temporary text is still
    // showing and no download or search has written the label since; otherwise only the expiry is
    // cleared.
    if (statusExpiryMs > 0.0 && now >= statusExpiryMs)
    {
        statusExpiryMs = 0.0;

        if (statusLabel.getText() == temporaryStatusText && ! downloadRunning && ! searchInFlight)
            statusLabel.setText (defaultStatusText, juce::dontSendNotification);
    }

    // Minimising the window, or a host hiding its own window, tells no component.
    showingWatcher.check();

    // windowOpened is set once the stored token has been read, so no heartbeat or release check
    // runs before the window's session starts.
    if (windowOpened && now >= nextHeartbeatMs)
        reportActivity ("heartbeat");

    if (windowOpened && now >= nextUpdateCheckMs)
        checkForUpdate();

    if (downloadProgress != nullptr)
        repaint (statusLabel.getBounds());

    // Follows a volume that the host restores, but never fights the user's own drag.
    if (! volumeSlider.isMouseButtonDown())
        volumeSlider.setValue (processor.getPreviewGain(), juce::dontSendNotification);

    const auto hostBpm = processor.hostBpm.load();

    // Renders again only when sync is on and the host tempo has moved a full render step from the
    // last one rendered: with a step of 1 BPM, 120 to 120.5 does nothing, while 120 to 121
    // renders.
    if (tempoSyncButton.getToggleState() && std::abs (hostBpm - lastHostBpm) >= TessunAudioProcessor::renderTempoStep)
    {
        lastHostBpm = hostBpm;
        preparedPreviews->clear();   // prepared at the old tempo
        processor.renderPreview (hostBpm);
    }

    // Waiting for the host's start counts as playing, so the row keeps its playing look until the
    // preview begins.
    if (playingRow != nullptr)
        playingRow->setPreviewState (processor.isPreviewPlaying() || processor.isWaitingForStart(),
                                     processor.getPreviewProgress());

    // The pointer and visibility queries above, and JUCE's own menus, tooltips and painting since
    // the last tick, make round trips to the display that can leave a click's events in Xlib's
    // queue, where JUCE would not look until the display sends something more.
    handQueuedXEventsToJuce();
}

} // namespace talvoren

// The window's layout and its own painting: header, control rows, filter grid, pack row, result
// list, paging and footer, one breakpoint at 760 px.

#include "TessunAudioProcessorEditor.h"

#include "ui/lookandfeel/ComponentFlags.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/widgets/PackConfirmation.h"
#include "ui/widgets/ResultRow.h"
#include "ui/widgets/SignInPanel.h"

namespace talvoren
{
namespace
{
// Window width below which the preview controls move to a row of their own and the open filter
// grid uses 3 columns instead of 6.
constexpr int narrowBreakpoint = 760;
constexpr int rowPitch = 66;      // a result row and the gap below it
// Four pixels less than rowPitch, which leaves a 4 px gap between rows.
constexpr int rowHeight = 62;

// Moves the top edge of area down, which leaves a vertical gap before the next row is taken.
void skip (juce::Rectangle<int>& area, int amount)  { area.removeFromTop (amount); }

// With 12 credits the result is "12 credits", and withEmail puts the e-mail and a bar in front of
// it.
juce::String accountText (const juce::String& email, int credits, bool withEmail)
{
    const auto creditsText = juce::String (credits) + " credits";
    return withEmail ? email + "  |  " + creditsText : creditsText;
}
} // namespace

// The SafePointer turns null if the editor is deleted before the message runs, so a late message
// then does nothing.
void TessunAudioProcessorEditor::askHostForSize (juce::Point<int> size)
{
    // Changing the size while the host's wrapper is still sizing the editor would not reach the
    // host, so the request is made from a message: the wrapper then asks the host for the size.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<TessunAudioProcessorEditor> (this),
                                      imposed = getLocalBounds(), size]
    {
        // A host that has sized the window again meanwhile has answered already.
        if (auto* editor = safeThis.getComponent())
            if (editor->getLocalBounds() == imposed)
                editor->setSize (size.x, size.y);
    });
}

// Lays out the window at the size the rules accept, which may differ from the window's current
// size, and may ask the host to resize.
void TessunAudioProcessorEditor::resized()
{
    const auto answer = sizeRules.sizeIs ({ getWidth(), getHeight() });

    // A request is present only when the rules want another size than the current one, and it is
    // made asynchronously.
    if (answer.request.has_value())
        askHostForSize (*answer.request);

    updateActiveFilterMarks();
    layoutWindow (answer.layoutSize);

    // Inside a window shorter than the limits the list gives way; below one row of it, the
    // window's bottom is cut off instead of the controls running into each other. Everything
    // fits at the minimum height, where the list's share tells how tall the rest is.
    if (answer.insideImposedSize && resultsViewport.getHeight() < rowPitch)
    {
        // Layout is linear in height and only the list absorbs the difference. If the minimum
        // height gives a 150 px list, the second pass uses minimum − 150 + 66, so exactly one row
        // pitch of list remains.
        const auto minimumHeight = sizeRules.minimumSize().y;
        layoutWindow ({ answer.layoutSize.x, minimumHeight });
        layoutWindow ({ answer.layoutSize.x, minimumHeight - resultsViewport.getHeight() + rowPitch });
    }

    // Overlays are created only when shown, so either pointer may be null; when present they cover
    // the whole window.
    for (auto* overlay : { static_cast<juce::Component*> (signInPanel.get()),
                           static_cast<juce::Component*> (packConfirmation.get()) })
        if (overlay != nullptr)
            overlay->setBounds (getLocalBounds());

    // Places each filter's clear button inside the control's new bounds.
    updateActiveFilterMarks();
}

void TessunAudioProcessorEditor::layoutWindow (juce::Point<int> size)
{
    // Records the size actually laid out, which can exceed the component's bounds; layoutBody and
    // paint read it instead of getWidth/getHeight.
    laidOutArea = { size.x, size.y };
    auto area = laidOutArea;
    layoutHeader (area);
    layoutFooter (area);
    // Header and footer take full width; the body is inset 24 px at the sides and 14 px at top and
    // bottom. layoutBody's paging maths relies on that 24.
    layoutBody (area.withTrimmedLeft (24).withTrimmedRight (24).withTrimmedTop (14).withTrimmedBottom (14));
}

void TessunAudioProcessorEditor::layoutHeader (juce::Rectangle<int>& area)
{
    const auto width = area.getWidth();
    // The header strip is 74 px tall, matching the rule paint draws at y 74; inner is inset 22 by
    // 16, leaving 42 px of height.
    auto inner = area.removeFromTop (74).reduced (22, 16);

    const auto logoPiece = inner.removeFromLeft (113);
    // The positions are absolute, because the header always starts at the origin. The logo sits
    // centred in its 113 px piece, at y 16 + (42 − 30) / 2 = 22.
    logoButton.setBounds (22 + (logoPiece.getWidth() - 113) / 2, 16 + (inner.getHeight() - 30) / 2, 113, 30);
    updateLink.setBounds (22, 54, juce::jmin (width - 44, 230), 16);
    signInButton.setBounds (inner.removeFromRight (90));

    // Leaves at least 140 px on each side and caps at 440. At width 600 this gives 320 wide at x
    // 140; at width 900 it gives 440 at x 230.
    const auto searchWidth = juce::jmin (width - 280, 440);
    searchBox.setBounds ((width - searchWidth) / 2, 18, searchWidth, 38);
    // The clear button overlays the rightmost 36 px of the search box, inset 4 px.
    clearSearchButton.setBounds (searchBox.getBounds().removeFromRight (36).reduced (4));

    accountLabel.setJustificationType (juce::Justification::centred);
}

void TessunAudioProcessorEditor::layoutFooter (juce::Rectangle<int>& area)
{
    // The 40 px footer matches the rule paint draws at height − 40.
    auto footer = area.removeFromBottom (40);
    footer.removeFromRight (24);
    volumeSlider.setBounds (footer.removeFromRight (150));
    // paintSpeakerGlyph draws at the slider's x − 23, spanning 19 px, so this gap must stay at
    // least that wide.
    footer.removeFromRight (32);   // the speaker glyph
    statusLabel.setBounds (footer.reduced (26, 0));
}

void TessunAudioProcessorEditor::layoutBody (juce::Rectangle<int> body)
{
    // The breakpoint is tested on the whole laid-out width, not on the inset body.
    const auto width = laidOutArea.getWidth();
    const auto contentWidth = body.getWidth();
    const auto narrow = width < narrowBreakpoint;

    // Consumes the row from the right: 100 + 8 + 112 + 8 + 154 + 8 = 390 px in all.
    const auto placePreviewControls = [this] (juce::Rectangle<int>& row)
    {
        pitchButton.setBounds (row.removeFromRight (100));
        row.removeFromRight (8);
        tempoSyncButton.setBounds (row.removeFromRight (112));
        row.removeFromRight (8);
        repeatModeBox.setBounds (row.removeFromRight (154));
        row.removeFromRight (8);
    };

    auto rowA = body.removeFromTop (42);

    if (! narrow)
        placePreviewControls (rowA);

    soundsButton.setBounds (rowA.removeFromLeft (76));
    rowA.removeFromLeft (6);
    packsButton.setBounds (rowA.removeFromLeft (66));

    if (narrow)
    {
        // In a narrow window the label gets what remains of row A after the 148 px of the two
        // switch buttons.
        accountLabel.setBounds (rowA.reduced (10, 0));

        // The e-mail never fits beside the switch in a narrow window.
        if (accountCredits >= 0)
            accountLabel.setText (accountText (accountEmail, accountCredits, false), juce::dontSendNotification);

        skip (body, 8);
        auto rowA2 = body.removeFromTop (42);
        placePreviewControls (rowA2);
    }
    else
    {
        rowA.removeFromLeft (10);
        accountLabel.setBounds (rowA.reduced (4, 0));

        // The e-mail is included only when at least 300 px remain beside the switch buttons.
        if (accountCredits >= 0)
            accountLabel.setText (accountText (accountEmail, accountCredits, rowA.getWidth() >= 300),
                                  juce::dontSendNotification);
    }

    skip (body, 10);
    auto rowB = body.removeFromTop (36);
    filtersButton.setBounds (rowB.removeFromLeft (100));
    filtersButton.setButtonText (showFilters ? juce::String ("Hide filters")
                                             : "Filters  " + juce::String::charToString ((juce::juce_wchar) 0x2193));
    rowB.removeFromLeft (8);
    clearFiltersButton.setBounds (rowB.removeFromRight (94));
    rowB.removeFromRight (8);
    sortBox.setBounds (rowB.removeFromRight (150));
    rowB.removeFromRight (8);
    setBpmButton.setBounds (rowB);

    // Outside packs mode the button shows for ids above 1. Id 3 shows a range, for example "90–120
    // BPM"; any other id shows the single slider value.
    const auto bpmMode = bpmModeBox.getSelectedId();
    setBpmButton.setVisible (! packsMode && bpmMode > 1);
    setBpmButton.setButtonText (bpmMode == 3 ? juce::String ((int) bpmSlider.getMinValue())
                                                   + juce::String::charToString ((juce::juce_wchar) 0x2013)
                                                   + juce::String ((int) bpmSlider.getMaxValue()) + " BPM"
                                             : juce::String ((int) bpmSlider.getValue()) + " BPM");
    bpmSlider.setVisible (false);
    sortBox.setVisible (true);

    // Takes its rows from body by reference, so everything below starts under the grid.
    layoutFilterGrid (body, contentWidth);

    // Visibility of these buttons is set elsewhere; the 38 px row is reserved only while one of
    // them shows.
    if (packTitleButton.isVisible() || backToPacksButton.isVisible())
    {
        skip (body, 8);
        auto packRow = body.removeFromTop (38);

        if (backToPacksButton.isVisible())
        {
            backToPacksButton.setBounds (packRow.removeFromLeft (38));
            packRow.removeFromLeft (6);
            returnToPackButton.setBounds (packRow.removeFromLeft (38));
            packRow.removeFromLeft (8);
        }

        if (packTitleButton.isVisible())
            packTitleButton.setBounds (packRow.removeFromLeft (juce::jmin (packRow.getWidth(), 180)));
    }

    skip (body, 12);
    // Taken from the bottom before the list, so the list gets all the height that is left.
    const auto pagingRow = body.removeFromBottom (38);
    // The paging strip is 58 + 6 + 82 + 164 + 66 + 6 + 58 = 440 px wide, centred in the body, and
    // 24 is the body's left inset. With a content width of 652, x0 = 24 + 106 = 130.
    const auto x0 = 24 + (contentWidth - 440) / 2;
    const auto y = pagingRow.getY() + (pagingRow.getHeight() - 30) / 2;
    firstPageButton.setBounds (x0, y, 58, 30);
    previousPageButton.setBounds (x0 + 64, y, 82, 30);
    pageLabel.setBounds (x0 + 146, y, 164, 30);
    nextPageButton.setBounds (x0 + 310, y, 66, 30);
    lastPageButton.setBounds (x0 + 382, y, 58, 30);

    layoutResultList (body);
}

void TessunAudioProcessorEditor::layoutFilterGrid (juce::Rectangle<int>& body, int contentWidth)
{
    juce::Array<juce::Component*> visibleControls;

    for (auto* control : std::initializer_list<juce::Component*> { &typeFilter, &genreFilter, &instrumentFilter,
                                                                   &keyFilter, &labelFilter, &bpmModeBox })
    {
        // In packs mode only the genre and instrument filters can appear.
        const auto canShow = ! packsMode || control == &genreFilter || control == &instrumentFilter;
        // An active filter stays visible, with its mark, even while the grid is collapsed.
        const auto shown = canShow && (showFilters || componentFlags::isSet (*control, componentFlags::activeFilter));
        control->setVisible (shown);

        if (shown)
            visibleControls.add (control);
    }

    const auto count = visibleControls.size();

    if (count == 0)
        return;

    // When collapsed, all shown controls share one row. When open, a 6-control grid on a narrow
    // window is 3 columns and so 2 rows.
    const auto columns = juce::jmax (1, showFilters ? (packsMode ? 2 : laidOutArea.getWidth() < narrowBreakpoint ? 3 : 6) : count);
    // With a content width of 652 and 3 columns, cells are (652 − 16) / 3 = 212 px.
    const auto cellWidth = (contentWidth - 8 * (columns - 1)) / columns;

    skip (body, 8);
    auto row = body.removeFromTop (38);

    for (int i = 0; i < count; ++i)
    {
        // The row wraps only once, at the index equal to the column count.
        if (i == columns)
        {
            skip (body, 8);
            row = body.removeFromTop (38);
        }
        else if (i > 0)
        {
            row.removeFromLeft (8);
        }

        visibleControls[i]->setBounds (row.removeFromLeft (cellWidth));
    }
}

void TessunAudioProcessorEditor::layoutResultList (juce::Rectangle<int> listArea)
{
    resultsViewport.setBounds (listArea.withTrimmedBottom (6));

    // Kept 12 px narrower than the viewport and at least 1 px.
    const auto contentWidth = juce::jmax (resultsViewport.getWidth() - 12, 1);
    // Five rows give 330 px. With no rows the 120 px minimum leaves the empty-results label 96 px
    // of height.
    const auto contentHeight = juce::jmax (rowPitch * (int) resultRows.size(), 120);
    resultsContent.setSize (contentWidth, contentHeight);
    emptyResultsLabel.setBounds (16, 12, juce::jmax (contentWidth - 32, 0), juce::jmax (contentHeight - 24, 0));

    // Row i sits at y = 66 × i, 62 px tall.
    for (size_t i = 0; i < resultRows.size(); ++i)
        resultRows[i]->setBounds (0, rowPitch * (int) i, contentWidth, rowHeight);
}

void TessunAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (ThemeColours::ink);

    // Drawn after the background fill, so the progress text and bar appear in the status label's
    // area.
    paintDownloadProgress (g);

    const auto search = searchBox.getBounds().toFloat();
    const auto corner = search.getHeight() / 2.0f;
    g.setColour (ThemeColours::light);
    g.fillRoundedRectangle (search, corner);
    // Passing true counts focus held by the search box's children too; the half-pixel inset keeps
    // the 1 px outline inside the bounds.
    g.setColour (searchBox.hasKeyboardFocus (true) ? ThemeColours::lime : ThemeColours::light);
    g.drawRoundedRectangle (search.getX() + 0.5f, search.getY() + 0.5f, juce::jmax (search.getWidth() - 1.0f, 0.0f),
                            juce::jmax (search.getHeight() - 1.0f, 0.0f), corner, 1.0f);

    const auto width = laidOutArea.getWidth(), height = laidOutArea.getHeight();

    // The two hairline rules are drawn only when the window is wider than 40 px.
    if (width - 20 > 20)
    {
        // Alpha 0x14 is about 8 % opacity.
        g.setColour (ThemeColours::white.withAlpha ((juce::uint8) 0x14));
        g.fillRect (20, 74, width - 40, 1);
        g.fillRect (20, height - 40, width - 40, 1);
    }

    paintSpeakerGlyph (g);
}

void TessunAudioProcessorEditor::paintDownloadProgress (juce::Graphics& g)
{
    if (downloadProgress == nullptr)
        return;

    const auto bounds = statusLabel.getBounds().toFloat();
    // A negative value means the total size is unknown. Otherwise, for example, 0.374 is shown as
    // 37 %.
    const auto value = downloadProgress->load();
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth();
    // Text takes at most 22 px, and the 5 px track sits directly below it.
    const auto textHeight = juce::jmin (bounds.getHeight(), 22.0f);

    g.setColour (ThemeColours::white);
    g.setFont (lookAndFeel.makeFont (13.0f, false));
    g.drawText (value < 0.0 ? juce::String ("Downloading...")
                            : "Downloading " + juce::String (juce::roundToInt (value * 100.0)) + "%",
                juce::Rectangle<float> (x, y, w, textHeight), juce::Justification::centredLeft, true);

    g.setColour (ThemeColours::panel);
    g.fillRoundedRectangle (x, y + textHeight, w, 5.0f, 2.5f);

    // Without an announced size a quarter-width block sweeps the track every 1.6 s.
    const auto barWidth = value >= 0.0 ? (float) value * w : w / 4.0f;
    const auto barX = value >= 0.0 ? x
                                   : x + (float) (juce::Time::getMillisecondCounter() % 1600) / 1600.0f * (w - barWidth);

    // The gradient fades from solid lime at the bar's left edge to about 15 % alpha at its right
    // edge.
    g.setGradientFill (juce::ColourGradient (ThemeColours::lime, barX, 0.0f,
                                             ThemeColours::lime.withAlpha ((juce::uint8) 0x26), barX + barWidth, 0.0f, false));
    g.fillRoundedRectangle (barX, y + textHeight, barWidth, 5.0f, 2.5f);
}

void TessunAudioProcessorEditor::paintSpeakerGlyph (juce::Graphics& g)
{
    // The glyph is vertically centred on the slider, placed in the 32 px gap layoutFooter leaves.
    const auto x = (float) (volumeSlider.getX() - 23);
    const auto c = (float) (volumeSlider.getY() + volumeSlider.getHeight() / 2);

    juce::Path glyph;
    glyph.startNewSubPath (x, c - 3.0f);
    glyph.lineTo (x + 3.0f, c - 3.0f);
    glyph.lineTo (x + 7.0f, c - 6.0f);
    glyph.lineTo (x + 7.0f, c + 6.0f);
    glyph.lineTo (x + 3.0f, c + 3.0f);
    glyph.lineTo (x, c + 3.0f);
    glyph.closeSubPath();
    glyph.startNewSubPath (x + 10.0f, c - 4.0f);
    glyph.quadraticTo (x + 14.0f, c, x + 10.0f, c + 4.0f);
    glyph.startNewSubPath (x + 12.0f, c - 7.0f);
    glyph.quadraticTo (x + 19.0f, c, x + 12.0f, c + 7.0f);

    // Alpha 0xbf is about 75 % opacity.
    g.setColour (ThemeColours::white.withAlpha ((juce::uint8) 0xbf));
    g.strokePath (glyph, juce::PathStrokeType (1.3f));
}

} // namespace talvoren

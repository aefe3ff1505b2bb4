/*
 * One row of a search result list, showing either a sample or a pack with its preview button,
 * artwork, title, pack and publisher, waveform, duration, key, tempo and a download or open
 * control. The constructor builds the shared children first, then the sample-only or pack-only
 * ones, and queues an artwork fetch whose image reaches showArtwork. The owner drives the row's
 * state through setPreviewState and setDownloading. updateDownloadState checks the downloads
 * folder to choose the icon and tooltips and to decide whether the full-row drag surface is live.
 * resized lays the row out for two widths, and paint, paintDownloadIcon and paintOverChildren draw
 * from that state.
 */
#include "ResultRow.h"

#include "catalogue/DownloadsFolder.h"
#include "catalogue/MediaCache.h"
#include "DurationFormat.h"
#include "jobs/BackgroundJob.h"
#include "ui/lookandfeel/ComponentFlags.h"
#include "ui/lookandfeel/ControlStyles.h"
#include "ui/lookandfeel/TalvorenLookAndFeel.h"
#include "ui/lookandfeel/ThemeColours.h"

namespace talvoren
{
namespace
{
// An empty key, or "atonal" in any letter case, shows as two dashes.
juce::String keyText (const juce::String& key)
{
    return key.isEmpty() || key.equalsIgnoreCase ("atonal") ? juce::String ("--") : key;
}

juce::String bpmText (double bpm)
{
    // The general form: 124 shows as 124, 92.5 as 92.5.
    return bpm > 0.0 ? juce::String (bpm) : juce::String ("--");
}

// The publisher's share of a sample row's second line.
int publisherWidth (const juce::String& publisher)
{
    // About 7 px per character plus 8, clamped to 45..150 px; an empty name takes no space. A
    // 10-character name gets 78 px, and a 30-character name gets 150 px.
    return publisher.isEmpty() ? 0 : juce::jlimit (45, 150, 7 * publisher.length() + 8);
}

// The side of the artwork square; images are kept at twice it, for high-density screens.
constexpr int artworkSide = 42;

// Artwork fetches running at once in the process; the rest wait for their turn.
JobQueue& artworkJobs()
{
    // Never destroyed: its last job may still be ending while the process exits.
    static auto* queue = new JobQueue (4);
    return *queue;
}

juce::Rectangle<int> centredSquare (juce::Rectangle<int> piece, int size, int top, int height)
{
    // Centres a square of the given size horizontally in piece and vertically in the band that
    // starts at top with the given height. For example, a piece at x 10 that is 34 wide, size 30,
    // top 8 and height 44 gives (12, 15).
    return { piece.getX() + (piece.getWidth() - size) / 2, top + (height - size) / 2, size, size };
}
} // namespace

ResultRow::ResultRow (Sound soundToShow,
                      std::function<void (ResultRow*)> onPreview,
                      std::function<void (ResultRow*, double)> onSeek,
                      std::function<void (ResultRow*, int)> navigate,
                      std::function<void (const Sound&)> openPack,
                      std::function<void (const Sound&)> onDownload,
                      std::function<void (const juce::String&)> onStatus)
    : sound (std::move (soundToShow)),
      onNavigate (std::move (navigate)),
      onOpenPack (std::move (openPack))
{
    // Entering or leaving any child repaints the row.
    addMouseListener (this, true);
    // The row hears its own keys and, further down, those of its focusable children, so the arrow
    // keys move between rows from any of them.
    setWantsKeyboardFocus (true);
    addKeyListener (this);

    // The shared children come first; the pack or sample setup then restyles the download button
    // that this step added.
    setupCommonChildren (std::move (onPreview), std::move (onSeek));

    if (sound.isPack)
        setupPackChildren (std::move (onDownload));
    else
        setupSampleChildren (std::move (onDownload), std::move (onStatus));

    previewButton.addKeyListener (this);
    waveformView.addKeyListener (this);
    downloadButton.addKeyListener (this);

    // A sample row checks the downloads folder at once, so its icon and drag surface match the
    // file on disk.
    if (! sound.isPack)
        updateDownloadState();

    // Artwork is fetched only when there is a URL; until an image arrives, paint draws a
    // placeholder square.
    if (sound.artworkUrl.toString (false).isNotEmpty())
        startArtworkJob();
}

ResultRow::~ResultRow()
{
    // The queued job holds this same flag, so a job that has not yet run skips the fetch once the
    // row is gone.
    artworkWanted->store (false);
}

void ResultRow::setupCommonChildren (std::function<void (ResultRow*)> onPreview,
                                     std::function<void (ResultRow*, double)> onSeek)
{
    addAndMakeVisible (previewButton);
    previewButton.setDescription ("Preview " + sound.title);
    // The callback receives the row, so the owner knows which row asked for a preview.
    previewButton.onClick = [this, preview = std::move (onPreview)] { preview (this); };

    addAndMakeVisible (artworkImage);
    // Until artwork arrives, the image is centred and never enlarged; showArtwork later switches
    // to filling the square.
    artworkImage.setImagePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);

    addChildComponent (openParentPackButton);
    // This button covers the artwork and opens the parent pack. It is shown only when the sound
    // belongs to a pack.
    openParentPackButton.setVisible (sound.packId > 0);
    openParentPackButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    openParentPackButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    openParentPackButton.setTitle ("Open parent pack");
    openParentPackButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    openParentPackButton.setTooltip ("Open " + (sound.isPack ? sound.title : sound.pack));
    openParentPackButton.onClick = [this] { openParentPack(); };

    addAndMakeVisible (titleLabel);
    titleLabel.setText (sound.title, juce::dontSendNotification);
    titleLabel.setTooltip (sound.title);
    // A minimum scale of 1 stops the title from being squeezed; long text is instead faded by
    // paintOverChildren.
    titleLabel.setMinimumHorizontalScale (1.0f);
    styleLabel (titleLabel, 15.0f, ThemeColours::white, true);

    addAndMakeVisible (subtitleLabel);
    styleLabel (subtitleLabel, 14.0f, ThemeColours::grey, false);

    // The texts of the column start at its left edge, where a pack row's publisher link starts
    // too, and the second line is sized to its text plus 4 px: no inset of the label's own.
    for (auto* label : { &titleLabel, &subtitleLabel })
        label->setBorderSize ({ 1, 0, 1, 0 });
    // A pack's second line counts its sounds, and a sample's names its pack, followed by a slash
    // when a publisher link comes after it.
    subtitleLabel.setText (sound.isPack ? juce::String (sound.sampleCount) + " sounds"
                                        : sound.pack + (sound.publisher.isNotEmpty() ? "  /" : ""),
                           juce::dontSendNotification);

    addChildComponent (publisherLink);
    publisherLink.setVisible (sound.publisher.isNotEmpty());
    publisherLink.setTooltip ("Browse samples by " + sound.publisher);
    publisherLink.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Pack rows cut publisher names longer than 18 characters to 17 plus an ellipsis, to suit the
    // link's 132 px slot there.
    publisherLink.setButtonText (sound.isPack && sound.publisher.length() > 18
                                     ? sound.publisher.substring (0, 17) + juce::String::charToString ((juce::juce_wchar) 0x2026)
                                     : sound.publisher);
    publisherLink.onClick = [this]
    {
        if (onPublisher)
            onPublisher (sound.publisher);
    };

    addAndMakeVisible (waveformView);
    waveformView.onSeek = [this, seek = std::move (onSeek)] (double fraction) { seek (this, fraction); };
    waveformView.setWaveform (sound.waveform);

    addAndMakeVisible (durationLabel);
    durationLabel.setText (sound.isPack ? juce::String ("--") : formatDuration (sound.duration), juce::dontSendNotification);

    addAndMakeVisible (keyLabel);
    keyLabel.setText (sound.isPack ? juce::String ("--") : keyText (sound.key), juce::dontSendNotification);

    addAndMakeVisible (bpmLabel);
    bpmLabel.setText (sound.isPack ? juce::String ("--") : bpmText (sound.bpm), juce::dontSendNotification);

    // The three value columns share one bold 16 px style, centred in their slots.
    for (auto* label : { &durationLabel, static_cast<juce::Label*> (&keyLabel), &bpmLabel })
    {
        styleLabel (*label, 16.0f, ThemeColours::white, true);
        label->setJustificationType (juce::Justification::centred);
    }

    addAndMakeVisible (downloadButton);
}

void ResultRow::setupSampleChildren (std::function<void (const Sound&)> onDownload,
                                     std::function<void (const juce::String&)> onStatus)
{
    downloadButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    downloadButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    // Owned samples show white text, and samples not yet bought show grey.
    downloadButton.setColour (juce::TextButton::textColourOffId, sound.owned ? ThemeColours::white : ThemeColours::grey);
    downloadButton.setTooltip ("Download and drag into your DAW");
    downloadButton.onClick = [this, download = std::move (onDownload)] { download (sound); };
    // Only an owned sample offers a file to drag; otherwise the file is empty.
    downloadButton.getFile = [this] { return sound.owned ? findDownloadedSample (sound.id) : juce::File(); };
    downloadButton.onDragStart = [this]
    {
        if (onStopPreview)
            onStopPreview();
    };
    downloadButton.onStatus = std::move (onStatus);

    addChildComponent (openPackButton);

    dragSurface.dragOnly = true;
    // The drag surface shares the download button's file, drag-start and status callbacks, so a
    // drag from anywhere on the row acts like a drag from the button.
    dragSurface.getFile = downloadButton.getFile;
    dragSurface.onDragStart = downloadButton.onDragStart;
    dragSurface.onStatus = downloadButton.onStatus;
    dragSurface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    dragSurface.setTooltip ("Drag and drop to DAW");
    // The hit test leaves the row's controls to their own clicks.
    dragSurface.hitTestFilter = [this] (int x, int y) { return dragSurfaceTakesPoint (x, y); };
    addChildComponent (dragSurface);
}

void ResultRow::setupPackChildren (std::function<void (const Sound&)> onDownload)
{
    // A pack without a valid identifier cannot be opened: a search inside it would name no pack
    // and list the whole catalogue.
    const auto opens = sound.id > 0;
    downloadButton.setVisible (opens);
    // On pack rows this button becomes Open, and the separate full-pack button does the
    // downloading.
    downloadButton.setButtonText ("Open");
    downloadButton.setColour (juce::TextButton::buttonColourId, ThemeColours::panel.brighter (0.08f));
    downloadButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    downloadButton.setColour (juce::TextButton::textColourOffId, ThemeColours::white);
    downloadButton.setTooltip ("Browse sounds in this pack");
    downloadButton.onClick = [this]
    {
        if (onOpenPack && sound.id > 0)
            onOpenPack (sound);
    };

    addChildComponent (openPackButton);
    // This invisible button lies over the title, as placed in resized, so clicking the title also
    // opens the pack.
    openPackButton.setVisible (opens);
    openPackButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    openPackButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    openPackButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    openPackButton.setTooltip ("Open " + sound.title);
    openPackButton.onClick = [this]
    {
        if (onOpenPack && sound.id > 0)
            onOpenPack (sound);
    };

    addAndMakeVisible (fullPackButton);
    fullPackButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    fullPackButton.setTooltip ("Download full pack");
    fullPackButton.setTitle ("Download full pack");
    fullPackButton.onClick = [this, download = std::move (onDownload)] { download (sound); };
}

void ResultRow::openParentPack()
{
    // Does nothing for a sound outside any pack or when there is no open handler.
    if (sound.packId <= 0 || ! onOpenPack)
        return;

    // A copy of the sound is marked as a pack and, for a sample, takes its pack's name as its
    // title; every other field, the identifiers included, is passed on unchanged.
    auto pack = sound;

    if (! sound.isPack)
        pack.title = sound.pack;

    pack.isPack = true;
    onOpenPack (pack);
}

void ResultRow::startArtworkJob()
{
    // The job captures the URL and the shared flag, not the row, and asks for an image at twice
    // the square's side for dense screens. At most four such jobs run at once.
    runQueuedBackgroundJob (artworkJobs(), *this,
                            [url = sound.artworkUrl, wanted = artworkWanted]
                            {
                                return wanted->load() ? fetchImage (url, 2 * artworkSide) : juce::Image();
                            },
                            [] (ResultRow& row, juce::Image image) { row.showArtwork (image); });
}

void ResultRow::showArtwork (const juce::Image& image)
{
    // A failed or skipped fetch leaves the placeholder in place.
    if (! image.isValid())
        return;

    const juce::RectanglePlacement fill (juce::RectanglePlacement::fillDestination);

    // Skips the work when the same image is already shown in the same way.
    if (artworkImage.getImage() == image && artworkImage.getImagePlacement() == fill)
        return;

    // Covers the whole square; whatever lies outside is cut off.
    artworkImage.setImage (image, fill);
    repaint();
}

bool ResultRow::isHighlighted() const noexcept
{
    // Once the list is driven by the keyboard, the keyboard selection decides the highlight;
    // otherwise mouse hover does.
    return keyboardMode ? keyboardSelected : hovered;
}

void ResultRow::mouseEnter (const juce::MouseEvent&) { repaint(); }
void ResultRow::mouseExit (const juce::MouseEvent&)  { repaint(); }

bool ResultRow::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();

    // Arrows with a modifier are left to other handlers.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::upKey)
    {
        // The owner moves the selection: -1 means the row above and +1 the row below.
        onNavigate (this, -1);
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::downKey)
    {
        onNavigate (this, +1);
        return true;
    }

    return false;
}

void ResultRow::setPreviewState (bool playing, double progress)
{
    const auto wasPlaying = isPlaying;
    isPlaying = playing;
    previewButton.setPlaying (playing);
    waveformView.setProgress (progress);

    // The row repaints only when playing starts or stops, because that changes its background and
    // fade colour; the progress goes to the waveform on every call.
    if (isPlaying != wasPlaying)
        repaint();
}

void ResultRow::setDownloading (bool busy)
{
    fullPackButton.setEnabled (! busy);
    // paintDownloadIcon reads this flag on the download button, for pack rows too, to draw the
    // busy dots.
    componentFlags::set (downloadButton, componentFlags::downloadBusy, busy);
    downloadButton.setEnabled (! busy);

    // When the download ends, the folder is checked again to pick the new tooltip and icon.
    if (busy)
        downloadButton.setTooltip ("Downloading - ready to drag shortly");
    else
        updateDownloadState();

    repaint();
}

void ResultRow::updateDownloadState()
{
    if (sound.isPack)
    {
        // A pack counts as saved only when it is owned and its archive exists. It counts as partly
        // owned when it is owned without the archive, or when any of its samples were bought. For
        // example, 3 of 20 samples bought and no archive gives an amber arrow and the "remaining
        // pack" tooltip.
        packArchiveSaved = sound.owned && findDownloadedPack (sound.id).existsAsFile();
        packPartlyOwned = ! packArchiveSaved && (sound.owned || sound.ownedSampleCount > 0);

        if (packArchiveSaved)
            fullPackButton.setTooltip ("Full pack downloaded");
        else if (sound.owned)
            fullPackButton.setTooltip ("All samples purchased - download the full pack archive");
        else if (sound.ownedSampleCount <= 0)
            fullPackButton.setTooltip ("Download full pack");
        else
            fullPackButton.setTooltip (juce::String (sound.ownedSampleCount) + " of " + juce::String (sound.sampleCount)
                                       + " samples purchased - download the remaining pack");
        return;
    }

    // The drag surface is live only while the owned file exists on disk.
    fileReady = sound.owned && findDownloadedSample (sound.id).existsAsFile();
    dragSurface.setVisible (fileReady);

    if (fileReady)
    {
        downloadButton.setTooltip ("Drag and drop to DAW");
        downloadButton.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    }
    else if (sound.owned)
    {
        downloadButton.setTooltip ("Click to download (no credits spent), then drag into your DAW");
    }
    else
    {
        downloadButton.setTooltip ("Click to download - " + juce::String (sound.creditCost)
                                   + " credit(s), then drag into your DAW");
    }
}

bool ResultRow::dragSurfaceTakesPoint (int x, int y) const
{
    // The row's own buttons and links keep their clicks; the waveform and the rest drag the file.
    for (const juce::Component* child : { static_cast<const juce::Component*> (&previewButton),
                                          static_cast<const juce::Component*> (&publisherLink),
                                          static_cast<const juce::Component*> (&openParentPackButton),
                                          static_cast<const juce::Component*> (&openPackButton),
                                          static_cast<const juce::Component*> (&downloadButton) })
        if (child->isVisible() && child->getBounds().contains (x, y))
            return false;

    // Anywhere else, the surface takes the point only when a file is ready; when it declines, the
    // click reaches the component beneath.
    return fileReady;
}

void ResultRow::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Rows at least 740 px wide show duration, key, tempo and waveform. Narrower sample rows show
    // only the key, and narrower pack rows show none of them.
    const auto wide = w >= 740;

    dragSurface.setBounds (0, 0, w, h);
    // The surface covers the whole row in front of everything and relies on its hit test to let
    // the controls through.
    dragSurface.toFront (false);

    juce::Rectangle<int> area (10, 8, juce::jmax (w - 20, 0), juce::jmax (h - 16, 0));
    const auto areaHeight = area.getHeight();

    // The left strip is fixed: a 34 px slot holding the 30 px preview button, a 10 px gap, the 42
    // px artwork and another 10 px gap.
    previewButton.setBounds (centredSquare (area.removeFromLeft (34), 30, 8, areaHeight));
    area.removeFromLeft (10);
    artworkImage.setBounds (centredSquare (area.removeFromLeft (artworkSide), artworkSide, 8, areaHeight));
    // The parent-pack button covers the artwork exactly.
    openParentPackButton.setBounds (artworkImage.getBounds());
    area.removeFromLeft (10);

    // The text column: the widths of the narrow right-hand block are 42 + 8 + 78 for samples
    // and 62 + 4 + 32 + 8 for packs.
    auto textWidth = juce::jmax (area.getWidth() - (sound.isPack ? 106 : 128), 80);

    // Wide rows give the text 36% of what remains, clamped to 248..440. For example, an 800 px
    // area minus 128 leaves 672, 36% of that is 242, and the clamp raises it to 248.
    if (wide)
        textWidth = juce::jlimit (248, 440, juce::roundToInt (0.36 * textWidth));

    // The column never exceeds the space left, even after the 80 px floor or the 248 px minimum.
    textWidth = juce::jmin (textWidth, area.getWidth());
    const auto tx = area.getX();
    area.removeFromLeft (textWidth);

    // The title is up to 23 px high, and the second line is up to 19 px directly below it.
    const auto titleHeight = juce::jmin (areaHeight, 23);
    titleLabel.setBounds (tx, 8, textWidth, titleHeight);
    openPackButton.setBounds (titleLabel.getBounds());
    juce::Rectangle<int> secondLine (tx, 8 + titleHeight, textWidth, juce::jmin (areaHeight - titleHeight, 19));

    if (sound.isPack)
    {
        // On pack rows the publisher link leads the second line with up to 132 px, and the sound
        // count follows after an 8 px gap.
        publisherLink.setBounds (secondLine.removeFromLeft (juce::jmin (textWidth, 132)));
        secondLine.removeFromLeft (8);
        subtitleLabel.setBounds (secondLine);
    }
    else
    {
        const auto linkWidth = publisherWidth (sound.publisher);
        const auto gap = linkWidth > 0 ? 8 : 0;
        const auto font = themeFont (*this, 14.0f, false, subtitleLabel.getFont());
        const auto textPixels = font.getStringWidthFloat (subtitleLabel.getText());
        // The pack name gets its measured width plus 4 px, but leaves room for the gap and the
        // link. For example, 100 px of text in a 248 px column with a 78 px link gives min(104,
        // 162, 248) = 104.
        const auto subtitleWidth = juce::jmax (0, juce::jmin (juce::roundToInt (textPixels) + 4, textWidth - gap - linkWidth, textWidth));

        subtitleLabel.setBounds (secondLine.removeFromLeft (subtitleWidth));

        if (linkWidth > 0)
            secondLine.removeFromLeft (8);

        publisherLink.setBounds (secondLine.removeFromLeft (linkWidth));
    }

    // Slots are taken from the right: 42 px for a sample's download button, or for a pack a 62 px
    // Open button, a 4 px gap and a 32 px full-pack button.
    downloadButton.setBounds (area.removeFromRight (sound.isPack ? 62 : 42).withY (8).withHeight (areaHeight));

    if (sound.isPack)
    {
        area.removeFromRight (4);
        fullPackButton.setBounds (area.removeFromRight (32).withY (8).withHeight (areaHeight));
    }

    const auto takeRight = [&area, areaHeight] (int width)
    {
        return area.removeFromRight (width).withY (8).withHeight (areaHeight);
    };

    if (wide)
    {
        bpmLabel.setVisible (true);
        durationLabel.setVisible (true);
        keyLabel.setVisible (true);
        area.removeFromRight (8);
        bpmLabel.setBounds (takeRight (54));
        area.removeFromRight (6);
        keyLabel.setBounds (takeRight (86));
        area.removeFromRight (6);
        durationLabel.setBounds (takeRight (54));
        area.removeFromRight (8);
        // The waveform takes whatever the text and value columns leave, is hidden below 80 px, and
        // is inset 7 px at the top and bottom of the content band.
        waveformView.setVisible (area.getWidth() >= 80);
        waveformView.setBounds (tx + textWidth, 15, juce::jmax (area.getWidth(), 0), juce::jmax (areaHeight - 14, 0));
    }
    else
    {
        bpmLabel.setVisible (false);
        durationLabel.setVisible (false);
        keyLabel.setVisible (! sound.isPack);
        area.removeFromRight (8);
        // Pack rows give the key a zero-width slot and keep it hidden.
        keyLabel.setBounds (takeRight (sound.isPack ? 0 : 78));
        waveformView.setVisible (false);
        waveformView.setBounds (0, 0, 0, 0);
    }
}

void ResultRow::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto highlighted = isHighlighted();

    // The layers are drawn in order: the highlight, the bottom divider, then the playing card,
    // which is skipped while the row is highlighted.
    if (highlighted)
    {
        g.setColour (ThemeColours::ink.darker (0.65f));
        g.fillRect (0.0f, 0.0f, w, h);
    }

    if (getWidth() > 0)
    {
        g.setColour (ThemeColours::white.withAlpha ((juce::uint8) 0x40));
        g.fillRect (0.0f, h - 1.0f, w, 1.0f);
    }

    if (isPlaying && ! highlighted)
    {
        g.setColour (ThemeColours::panel);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f);
        g.setColour (ThemeColours::white.withAlpha ((juce::uint8) 0x1f));
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 8.0f, 1.0f);
    }

    // A placeholder square with a faint border is drawn until valid artwork arrives.
    if (! artworkImage.getImage().isValid())
    {
        const auto art = artworkImage.getBounds().toFloat();
        g.setColour (ThemeColours::panel.brighter (0.08f));
        g.fillRoundedRectangle (art, 4.0f);
        g.setColour (ThemeColours::white.withAlpha ((juce::uint8) 0x2e));
        g.drawRoundedRectangle (art.getX() + 0.5f, art.getY() + 0.5f, juce::jmax (art.getWidth() - 1.0f, 0.0f),
                                juce::jmax (art.getHeight() - 1.0f, 0.0f), 4.0f, 1.0f);
    }

    paintDownloadIcon (g);
}

void ResultRow::paintDownloadIcon (juce::Graphics& g)
{
    // Pack rows draw the icon over the full-pack button, and sample rows over the download button.
    const juce::Button& button = sound.isPack ? static_cast<const juce::Button&> (fullPackButton)
                                              : static_cast<const juce::Button&> (downloadButton);
    const auto bounds = button.getBounds().toFloat();
    const auto bx = bounds.getX(), by = bounds.getY(), bw = bounds.getWidth(), bh = bounds.getHeight();

    // The busy flag lives on downloadButton even for packs, because setDownloading sets it there;
    // busy shows as three 3 px dots 6 px apart.
    if (componentFlags::isSet (downloadButton, componentFlags::downloadBusy))
    {
        const auto cx = bx + 8.0f + juce::jmax (bw - 16.0f, 0.0f) / 2.0f;
        const auto cy = by + 12.0f + juce::jmax (bh - 24.0f, 0.0f) / 2.0f;
        g.setColour (ThemeColours::lime);

        for (const auto d : { -6.0f, 0.0f, 6.0f })
            g.fillEllipse (cx + d - 1.5f, cy - 1.5f, 3.0f, 3.0f);

        return;
    }

    const auto hot = button.isMouseOver (true);
    auto colour = ThemeColours::white;
    bool done = false, amber = false;

    // Pack icons stay white on hover unless amber; only sample icons turn lime, and only while
    // their button is enabled.
    if (sound.isPack)
    {
        done = packArchiveSaved;
        amber = packPartlyOwned;
    }
    else
    {
        colour = downloadButton.isEnabled() && hot ? ThemeColours::lime : ThemeColours::white;
        done = fileReady;
        amber = sound.owned && ! fileReady;
    }

    const auto stroke = [&g] (const juce::Path& path, float width)
    {
        g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };

    // A finished download shows a tick. Samples also get a lime disc that grows from 26 to 30 px
    // on hover.
    if (done)
    {
        if (! sound.isPack)
        {
            const auto d = hot ? 30.0f : 26.0f;
            g.setColour (ThemeColours::lime.withAlpha ((juce::uint8) (hot ? 0x47 : 0x1f)));
            g.fillEllipse (bx + (bw - d) / 2.0f, by + (bh - d) / 2.0f, d, d);
            colour = hot ? ThemeColours::lime.brighter (0.35f) : ThemeColours::lime;
        }

        const auto tx = bx + (bw - 14.0f) / 2.0f, ty = by + (bh - 10.0f) / 2.0f;
        juce::Path tick;
        tick.startNewSubPath (tx, ty + 5.0f);
        tick.lineTo (tx + 5.32f, ty + 10.0f);
        tick.lineTo (tx + 14.0f, ty);
        g.setColour (colour);
        stroke (tick, 2.3f);
        return;
    }

    // An owned sample without its file, or a partly owned pack, gets an amber arrow.
    if (amber)
        colour = hot ? ThemeColours::amber.brighter (0.25f) : ThemeColours::amber;

    // Inside a 14 px box: a 10 px shaft with a head, above a 12 px base line at the bottom.
    const auto ox = bx + (bw - 14.0f) / 2.0f, oy = by + (bh - 14.0f) / 2.0f, cx = ox + 7.0f;
    juce::Path arrow;
    arrow.startNewSubPath (cx, oy);
    arrow.lineTo (cx, oy + 10.0f);
    arrow.startNewSubPath (cx - 4.0f, oy + 6.0f);
    arrow.lineTo (cx, oy + 10.0f);
    arrow.lineTo (cx + 4.0f, oy + 6.0f);
    g.setColour (colour);
    stroke (arrow, 2.6f);
    g.drawLine (cx - 6.0f, oy + 14.0f, cx + 6.0f, oy + 14.0f, 2.6f);
}

juce::Rectangle<int> ResultRow::textArea() const
{
    // The fade covers just the title on pack rows or when the second line is empty, the second
    // line alone when the title is empty, and otherwise both lines together.
    if (sound.isPack || subtitleLabel.getText().isEmpty())
        return titleLabel.getBounds();

    if (titleLabel.getText().isEmpty())
        return subtitleLabel.getBounds();

    return titleLabel.getBounds().getUnion (subtitleLabel.getBounds());
}

void ResultRow::paintOverChildren (juce::Graphics& g)
{
    const auto highlighted = isHighlighted();
    // This must match the colour paint drew under the text, or the fade would show as a visible
    // band.
    const auto background = highlighted ? ThemeColours::ink.darker (0.65f)
                                        : isPlaying ? ThemeColours::panel : ThemeColours::ink;

    // Long texts fade into the row's background instead of ending hard.
    const auto text = textArea().toFloat();
    const auto right = text.getRight();
    // A 28 px gradient, from clear to the background colour, ends at the text column's right edge.
    g.setGradientFill (juce::ColourGradient (background.withAlpha (0.0f), right - 28.0f, 0.0f,
                                             background, right, 0.0f, false));
    g.fillRect (right - 28.0f, text.getY(), 28.0f, text.getHeight());

    // A highlighted row also draws a ring 3 px outside its preview button.
    if (highlighted)
    {
        const auto ring = previewButton.getBounds().toFloat();
        g.setColour (ThemeColours::lime.withAlpha ((juce::uint8) 0xa6));
        g.drawRoundedRectangle (ring.getX() - 3.0f, ring.getY() - 3.0f, juce::jmax (ring.getWidth() + 6.0f, 0.0f),
                                juce::jmax (ring.getHeight() + 6.0f, 0.0f), 7.0f, 1.0f);
    }
}

} // namespace talvoren

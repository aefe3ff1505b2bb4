// The result rows as the window builds them: texts, tooltips and download state of sample and
// pack records, the layout at the widths that matter, the painting of the download icon and of
// the row's states, the artwork job, the drag surface's hit test, and the row's callbacks.

#include "EditorTestRig.h"
#include "support/PointerSupport.h"

#include "catalogue/DownloadsFolder.h"
#include "jobs/BackgroundJob.h"
#include "ui/lookandfeel/ComponentFlags.h"
#include "ui/lookandfeel/ThemeColours.h"

#include <limits>

namespace talvoren
{
using namespace testsupport;

namespace
{
const juce::String ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);

Sound sample (juce::int64 id, const juce::String& title)
{
    Sound sound;
    sound.id = id;
    sound.title = title;
    sound.pack = "Deep Pack";
    sound.publisher = "Lowlands";
    sound.key = "F# min";
    sound.bpm = 92.5;
    sound.duration = 75.4;
    sound.creditCost = 1;
    sound.packId = 3;
    sound.waveform = { 0.2f, 1.0f, 0.5f };
    return sound;
}

Sound pack (juce::int64 id, const juce::String& title)
{
    Sound sound;
    sound.id = id;
    sound.packId = id;
    sound.title = title;
    sound.pack = title;
    sound.publisher = "Lowlands";
    sound.isPack = true;
    sound.sampleCount = 20;
    sound.waveform = { 0.2f, 1.0f, 0.5f };
    return sound;
}

void writeFile (const juce::String& name, const juce::String& content = "RIFF....WAVE")
{
    auto folder = downloadsFolder();
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile (name).replaceWithText (content));
}

/** The row as the window draws it: on the window's ink background. */
juce::Image paintRow (ResultRow& row)
{
    juce::Image image (juce::Image::ARGB, row.getWidth(), row.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (ThemeColours::ink);
    row.paintEntireComponent (g, false);
    return image;
}

bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** Pixels of the area that have this colour (give or take a tolerance for blended colours). */
int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 0)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
                ++count;

    return count;
}

juce::Colour over (juce::Colour background, juce::Colour colour)
{
    return background.overlaidWith (colour);
}

juce::String describe (juce::Rectangle<int> r) { return r.toString(); }
} // namespace

class ResultRowTest : public EditorTest
{
protected:
    void TearDown() override
    {
        closeWindowAndWaitOutItsLoadingStep();
        EditorTest::TearDown();
    }

    /** The window showing exactly these records, at a width that gives rows of rowWidth. */
    EditorTestAccess showRows (std::vector<Sound> sounds, int rowWidth = 920)
    {
        if (editor == nullptr)
            openWindow();

        auto window = access();
        window.setResults (std::move (sounds));
        // Rows are as wide as the list less its scroll bar's room: the window's width less 60.
        editor->setSize (rowWidth + 60, 720);
        EXPECT_EQ (window.resultRows().empty() ? rowWidth : window.resultRows()[0]->getWidth(), rowWidth);
        return window;
    }

    ResultRow& row (size_t index) { return *access().resultRows().at (index); }
};

// Each record against what its row shows: texts, the key, tempo and duration labels, the
// tooltips, the parts shown or hidden, and the colour of the download icon.
TEST_F (ResultRowTest, RecordsGiveTheirTextsTooltipsAndIcon)
{
    enum class Icon { whiteArrow, amberArrow, limeTickOnCircle, whiteTick };

    struct Case
    {
        const char* name;
        Sound sound;
        std::function<void()> prepare;       // files in the downloads folder
        juce::String subtitle, publisherText, key, bpm, duration;
        juce::String downloadTooltip;        // sample rows: the download button; packs: the full-pack button
        Icon icon;
        bool ready;
    };

    auto notOwned = sample (1001, "Warm Bass Loop");
    notOwned.creditCost = 2;

    auto ownedMissing = sample (1002, "Owned But Gone");
    ownedMissing.owned = true;
    ownedMissing.publisher = {};
    ownedMissing.key = "ATONAL";
    ownedMissing.bpm = 0.0;
    ownedMissing.packId = 0;
    ownedMissing.duration = 59.5;

    auto ownedOnDisk = sample (1003, "Kick One");
    ownedOnDisk.owned = true;
    ownedOnDisk.publisher = "An Unusually Long Publisher Nm";
    ownedOnDisk.key = {};
    ownedOnDisk.bpm = 124.0;
    ownedOnDisk.duration = 3600.0;

    auto ownedFolder = sample (1004, "Folder In Its Place");
    ownedFolder.owned = true;
    ownedFolder.key = "atonal";
    ownedFolder.duration = -3.0;

    auto ownedEmptyFile = sample (1005, "Empty File");
    ownedEmptyFile.owned = true;
    ownedEmptyFile.key = "Bb min";
    ownedEmptyFile.duration = 0.02;

    auto partlyOwnedPack = pack (11, "Three Of Twenty");
    partlyOwnedPack.ownedSampleCount = 3;
    partlyOwnedPack.publisher = "Nineteen Characters";

    auto newPack = pack (12, "Nothing Owned");
    newPack.publisher = "Eighteen Character";

    auto savedPack = pack (13, "Saved Archive");
    savedPack.owned = true;
    savedPack.ownedSampleCount = 20;

    auto ownedPack = pack (14, "Bought Not Saved");
    ownedPack.owned = true;

    const std::vector<Case> cases = {
        { "sample not owned, 2 credits", notOwned, {}, "Deep Pack  /", "Lowlands", "F# min", "92.5", "1:15",
          "Click to download - 2 credit(s), then drag into your DAW", Icon::whiteArrow, false },
        { "owned sample, file missing", ownedMissing, {}, "Deep Pack", {}, "--", "--", "1:00",
          "Click to download (no credits spent), then drag into your DAW", Icon::amberArrow, false },
        { "owned sample, file on disk", ownedOnDisk, [] { writeFile ("1003-Kick One.wav"); },
          "Deep Pack  /", "An Unusually Long Publisher Nm", "--", "124", "60:00", "Drag and drop to DAW",
          Icon::limeTickOnCircle, true },
        { "owned sample, a folder in the file's place", ownedFolder,
          [] { ASSERT_TRUE (downloadsFolder().getChildFile ("1004-Folder.wav").createDirectory()); },
          "Deep Pack  /", "Lowlands", "--", "92.5", "0:00",
          "Click to download (no credits spent), then drag into your DAW", Icon::amberArrow, false },
        { "owned sample, empty file", ownedEmptyFile, [] { writeFile ("1005-Empty.wav", {}); },
          "Deep Pack  /", "Lowlands", "Bb min", "92.5", "0:00",
          "Click to download (no credits spent), then drag into your DAW", Icon::amberArrow, false },
        { "pack with 3 of 20 samples owned", partlyOwnedPack, {}, "20 sounds", "Nineteen Characte" + ellipsis,
          "--", "--", "--", "3 of 20 samples purchased - download the remaining pack", Icon::amberArrow, false },
        { "pack with nothing owned", newPack, {}, "20 sounds", "Eighteen Character", "--", "--", "--",
          "Download full pack", Icon::whiteArrow, false },
        { "owned pack, archive saved", savedPack, [] { writeFile ("pack-13-Saved Archive.zip", "PK"); },
          "20 sounds", "Lowlands", "--", "--", "--", "Full pack downloaded", Icon::whiteTick, true },
        { "owned pack, archive not saved", ownedPack, {}, "20 sounds", "Lowlands", "--", "--", "--",
          "All samples purchased - download the full pack archive", Icon::amberArrow, false },
    };

    openWindow();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.prepare)
            c.prepare();

        showRows ({ c.sound });
        auto& r = row (0);
        const auto& s = c.sound;

        EXPECT_EQ (r.titleLabel.getText(), s.title);
        EXPECT_EQ (r.titleLabel.getTooltip(), s.title);
        EXPECT_EQ (r.subtitleLabel.getText(), c.subtitle);
        EXPECT_EQ (r.publisherLink.isVisible(), s.publisher.isNotEmpty());
        EXPECT_EQ (r.publisherLink.getButtonText(), c.publisherText);
        EXPECT_EQ (r.publisherLink.getTooltip(), s.publisher.isEmpty() ? juce::String ("Browse samples by ")
                                                                       : "Browse samples by " + s.publisher);
        EXPECT_EQ (r.keyLabel.getText(), c.key);
        EXPECT_EQ (r.bpmLabel.getText(), c.bpm);
        EXPECT_EQ (r.durationLabel.getText(), c.duration);
        EXPECT_EQ (r.previewButton.getDescription(), "Preview " + s.title);
        EXPECT_EQ (r.openParentPackButton.isVisible(), s.packId > 0);

        if (s.packId > 0)
            EXPECT_EQ (r.openParentPackButton.getTooltip(), "Open " + (s.isPack ? s.title : s.pack));

        if (s.isPack)
        {
            // A pack row shows its saved or partly owned state once its state is looked up.
            EXPECT_EQ (r.fullPackButton.getTooltip(), "Download full pack");
            r.updateDownloadState();
            EXPECT_EQ (r.fullPackButton.getTooltip(), c.downloadTooltip);
            EXPECT_EQ (r.packArchiveSaved, c.ready);
            EXPECT_EQ (r.downloadButton.getButtonText(), "Open");
            EXPECT_EQ (r.downloadButton.getTooltip(), "Browse sounds in this pack");
            EXPECT_EQ (r.fullPackButton.getTitle(), "Download full pack");
            EXPECT_TRUE (r.openPackButton.isVisible());
            EXPECT_EQ (r.openPackButton.getTooltip(), "Open " + s.title);
            EXPECT_FALSE (r.dragSurface.isShowing());
            EXPECT_EQ (r.dragSurface.getParentComponent(), nullptr);
            EXPECT_EQ (r.fullPackButton.getParentComponent(), &r);
        }
        else
        {
            EXPECT_EQ (r.downloadButton.getTooltip(), c.downloadTooltip);
            EXPECT_EQ (r.fileReady, c.ready);
            EXPECT_EQ (r.dragSurface.isVisible(), c.ready);
            EXPECT_EQ (r.downloadButton.findColour (juce::TextButton::textColourOffId),
                       s.owned ? ThemeColours::white : ThemeColours::grey);
            EXPECT_EQ (r.downloadButton.getButtonText(), "");
            EXPECT_FALSE (r.openPackButton.isVisible());
            EXPECT_EQ (r.fullPackButton.getParentComponent(), nullptr);

            if (c.ready)
                EXPECT_EQ (r.downloadButton.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
        }

        // The icon sits in the full-pack button of a pack row and the download button of a sample row.
        const auto image = paintRow (r);
        const auto iconArea = (s.isPack ? r.fullPackButton.getBounds() : r.downloadButton.getBounds());
        const auto white = countPixels (image, iconArea, ThemeColours::white);
        const auto amber = countPixels (image, iconArea, ThemeColours::amber);
        const auto lime = countPixels (image, iconArea, ThemeColours::lime);
        const auto faintCircle = countPixels (image, iconArea, over (ThemeColours::ink, ThemeColours::lime.withAlpha ((juce::uint8) 0x1f)), 2);

        switch (c.icon)
        {
            case Icon::whiteArrow:       EXPECT_GT (white, 10); EXPECT_EQ (amber + lime + faintCircle, 0); break;
            case Icon::amberArrow:       EXPECT_GT (amber, 10); EXPECT_EQ (white + lime + faintCircle, 0); break;
            case Icon::limeTickOnCircle: EXPECT_GT (lime, 5); EXPECT_GT (faintCircle, 100); EXPECT_EQ (white + amber, 0); break;
            case Icon::whiteTick:        EXPECT_GT (white, 5); EXPECT_EQ (amber + lime + faintCircle, 0); break;
        }

        downloadsFolder().deleteRecursively();
    }
}

// The examples of the layout: a wide sample row, narrow sample and pack rows, and the one
// breakpoint at 740.
TEST_F (ResultRowTest, LayoutAtTheWidthsThatMatter)
{
    openWindow();

    {
        SCOPED_TRACE ("sample row 920 x 62");
        showRows ({ sample (1001, "Wide") }, 920);
        auto& r = row (0);
        EXPECT_EQ (r.getHeight(), 62);
        EXPECT_EQ (r.previewButton.getBounds(), juce::Rectangle<int> (12, 16, 30, 30));
        EXPECT_EQ (r.artworkImage.getBounds(), juce::Rectangle<int> (54, 10, 42, 42));
        EXPECT_EQ (r.openParentPackButton.getBounds(), juce::Rectangle<int> (54, 10, 42, 42));
        EXPECT_EQ (r.titleLabel.getBounds(), juce::Rectangle<int> (106, 8, 248, 23));
        EXPECT_EQ (r.subtitleLabel.getX(), 106);
        EXPECT_EQ (r.subtitleLabel.getY(), 31);
        EXPECT_EQ (r.subtitleLabel.getHeight(), 19);
        EXPECT_EQ (r.publisherLink.getY(), 31);
        EXPECT_EQ (r.publisherLink.getX(), r.subtitleLabel.getRight() + 8);
        EXPECT_EQ (r.publisherLink.getWidth(), 64) << "7 x 8 characters + 8";
        EXPECT_EQ (r.downloadButton.getBounds(), juce::Rectangle<int> (868, 8, 42, 46));
        EXPECT_EQ (r.bpmLabel.getBounds(), juce::Rectangle<int> (806, 8, 54, 46));
        EXPECT_EQ (r.keyLabel.getBounds(), juce::Rectangle<int> (714, 8, 86, 46));
        EXPECT_EQ (r.durationLabel.getBounds(), juce::Rectangle<int> (654, 8, 54, 46));
        EXPECT_EQ (r.waveformView.getBounds(), juce::Rectangle<int> (354, 15, 292, 32));
        EXPECT_EQ (r.dragSurface.getBounds(), juce::Rectangle<int> (0, 0, 920, 62));
        EXPECT_TRUE (r.waveformView.isVisible() && r.bpmLabel.isVisible() && r.durationLabel.isVisible() && r.keyLabel.isVisible());
    }

    {
        SCOPED_TRACE ("sample row 700 x 62");
        showRows ({ sample (1001, "Narrow") }, 700);
        auto& r = row (0);
        EXPECT_EQ (r.titleLabel.getBounds(), juce::Rectangle<int> (106, 8, 456, 23));
        EXPECT_EQ (r.keyLabel.getBounds(), juce::Rectangle<int> (562, 8, 78, 46));
        EXPECT_EQ (r.downloadButton.getBounds(), juce::Rectangle<int> (648, 8, 42, 46));
        EXPECT_TRUE (r.keyLabel.isVisible());
        EXPECT_FALSE (r.bpmLabel.isVisible());
        EXPECT_FALSE (r.durationLabel.isVisible());
        EXPECT_FALSE (r.waveformView.isVisible());
        EXPECT_EQ (r.waveformView.getBounds(), juce::Rectangle<int>());
    }

    {
        SCOPED_TRACE ("pack row 700 x 62");
        showRows ({ pack (11, "Narrow Pack") }, 700);
        auto& r = row (0);
        EXPECT_EQ (r.titleLabel.getBounds(), juce::Rectangle<int> (106, 8, 478, 23));
        EXPECT_EQ (r.openPackButton.getBounds(), juce::Rectangle<int> (106, 8, 478, 23));
        EXPECT_EQ (r.publisherLink.getBounds(), juce::Rectangle<int> (106, 31, 132, 19));
        EXPECT_EQ (r.subtitleLabel.getBounds(), juce::Rectangle<int> (246, 31, 338, 19));
        EXPECT_EQ (r.downloadButton.getBounds(), juce::Rectangle<int> (628, 8, 62, 46));
        EXPECT_EQ (r.fullPackButton.getBounds(), juce::Rectangle<int> (592, 8, 32, 46));
        EXPECT_FALSE (r.keyLabel.isVisible());
        EXPECT_FALSE (r.waveformView.isVisible());
    }

    for (const auto [width, wide] : { std::pair { 740, true }, std::pair { 739, false } })
    {
        SCOPED_TRACE ("sample and pack rows " + juce::String (width) + " wide");
        showRows ({ sample (1001, "Edge"), pack (11, "Edge Pack") }, width);
        EXPECT_EQ (row (0).bpmLabel.isVisible(), wide);
        EXPECT_EQ (row (0).durationLabel.isVisible(), wide);
        EXPECT_EQ (row (0).waveformView.isVisible(), wide);
        EXPECT_TRUE (row (0).keyLabel.isVisible());
        EXPECT_EQ (row (1).keyLabel.isVisible(), wide);
        EXPECT_EQ (row (1).bpmLabel.isVisible(), wide);
    }

    // The publisher's room on a sample row follows its length, between 45 and 150 px.
    for (const auto [publisher, room] : { std::pair { "Abc", 45 }, std::pair { "Lowlands", 64 },
                                          std::pair { "Thirty Characters Of Publisher", 150 } })
    {
        SCOPED_TRACE (publisher);
        auto s = sample (1001, "Room");
        s.publisher = publisher;
        showRows ({ s }, 920);
        EXPECT_EQ (row (0).publisherLink.getWidth(), room);
        EXPECT_EQ (row (0).publisherLink.getButtonText(), publisher);
        EXPECT_LE (row (0).publisherLink.getRight(), 106 + 248);
    }

    // Rows are stacked 66 px apart in the list.
    showRows ({ sample (1001, "A"), sample (1002, "B"), sample (1003, "C") }, 920);
    EXPECT_EQ (row (2).getBounds(), juce::Rectangle<int> (0, 132, 920, 62));
}

// The texts of the column start at its left edge, where a pack row's publisher link draws its
// name, and the second line of a sample row holds its whole text without squeezing it.
TEST_F (ResultRowTest, ColumnTextsStartAtItsEdgeAndFit)
{
    openWindow();
    auto longPack = sample (1002, "Title");
    longPack.pack = "Midnight Embers, The Extended Edition";
    showRows ({ sample (1001, "Title"), pack (11, "Pack"), longPack });

    for (size_t index = 0; index < 3; ++index)
    {
        auto& r = row (index);
        SCOPED_TRACE (r.subtitleLabel.getText());
        const auto titleText = r.titleLabel.getBorderSize().subtractedFrom (r.titleLabel.getBounds());
        const auto subtitleText = r.subtitleLabel.getBorderSize().subtractedFrom (r.subtitleLabel.getBounds());
        EXPECT_EQ (titleText.getX(), 106);
        EXPECT_EQ (subtitleText.getX(), r.sound.isPack ? 246 : 106);

        if (r.sound.isPack)
        {
            EXPECT_EQ (r.publisherLink.getX(), titleText.getX());
            continue;
        }

        EXPECT_EQ (r.publisherLink.getX(), r.subtitleLabel.getRight() + 8);
        const auto font = access().lookAndFeel().makeFont (14.0f, false);
        const auto textWidth = font.getStringWidthFloat (r.subtitleLabel.getText());

        if (index == 0)
            EXPECT_GE ((float) subtitleText.getWidth(), textWidth);
        else // too long for the column: the publisher keeps its room at the column's end
            EXPECT_EQ (r.publisherLink.getRight(), 106 + 248);
    }
}

// A row's own states as it paints them: the hairline, the playing card, the highlight with its
// ring around the preview button, and the busy dots of a running download.
TEST_F (ResultRowTest, PaintsPlayingHighlightedAndBusyStates)
{
    openWindow();
    showRows ({ sample (1001, "Sample"), pack (11, "Pack") });
    auto& r = row (0);
    const auto highlight = ThemeColours::ink.darker (0.65f);
    ASSERT_EQ (highlight, juce::Colour (0xff101217));

    struct Case
    {
        const char* name;
        bool playing, hovered, keyboardMode, keyboardSelected;
        juce::Colour fill;
        bool ring;
    };

    const Case cases[] = {
        { "idle", false, false, false, false, ThemeColours::ink, false },
        { "playing", true, false, false, false, ThemeColours::panel, false },
        { "hovered", false, true, false, false, highlight, true },
        { "playing under the pointer", true, true, false, false, highlight, true },
        { "chosen with the keys", false, false, true, true, highlight, true },
        { "hovered while the keys choose another row", false, true, true, false, ThemeColours::ink, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        r.setPreviewState (c.playing, 0.25);
        r.hovered = c.hovered;
        r.keyboardMode = c.keyboardMode;
        r.keyboardSelected = c.keyboardSelected;

        EXPECT_EQ (r.isPlaying, c.playing);
        EXPECT_EQ (r.previewButton.playing, c.playing);
        EXPECT_EQ (r.previewButton.getTitle(), c.playing ? "Pause preview" : "Play preview");
        EXPECT_DOUBLE_EQ (r.waveformView.progress, 0.25);

        const auto image = paintRow (r);
        EXPECT_EQ (image.getPixelAt (4, 31), c.fill);
        // The bottom hairline, or the playing card's outline over it.
        const auto card = c.playing && c.fill == ThemeColours::panel;
        const auto bottom = card ? over (ThemeColours::panel, ThemeColours::white.withAlpha ((juce::uint8) 0x1f))
                                 : over (c.fill, ThemeColours::white.withAlpha ((juce::uint8) 0x40));
        EXPECT_TRUE (near (image.getPixelAt (460, 61), bottom)) << image.getPixelAt (460, 61).toDisplayString (true);

        // The ring's top edge runs 3 px above the preview button (12, 16, 30, 30).
        const auto ringPixel = image.getPixelAt (27, 13);
        EXPECT_EQ (ringPixel.getGreen() > c.fill.getGreen() + 0x20, c.ring) << ringPixel.toDisplayString (true);
        EXPECT_EQ (near (ringPixel, c.fill), ! c.ring) << ringPixel.toDisplayString (true);
    }

    r.setPreviewState (false, 0.0);
    r.hovered = false;
    r.keyboardMode = r.keyboardSelected = false;

    // Three lime dots replace the icon while a download runs, on a pack row in the full-pack
    // button's place; both buttons are disabled meanwhile.
    for (size_t index : { (size_t) 0, (size_t) 1 })
    {
        auto& busyRow = row (index);
        SCOPED_TRACE (busyRow.sound.title);
        busyRow.setDownloading (true);
        EXPECT_TRUE (componentFlags::isSet (busyRow.downloadButton, componentFlags::downloadBusy));
        EXPECT_FALSE (busyRow.downloadButton.isEnabled());
        EXPECT_FALSE (busyRow.fullPackButton.isEnabled());
        EXPECT_EQ (busyRow.downloadButton.getTooltip(), "Downloading - ready to drag shortly");

        const auto area = busyRow.sound.isPack ? busyRow.fullPackButton.getBounds() : busyRow.downloadButton.getBounds();
        const auto cx = area.getX() + 8 + (area.getWidth() - 16) / 2;
        const auto cy = area.getY() + 12 + (area.getHeight() - 24) / 2;
        const auto image = paintRow (busyRow);

        for (const auto d : { -6, 0, 6 })
            EXPECT_EQ (image.getPixelAt (cx + d, cy), ThemeColours::lime) << d;

        EXPECT_EQ (countPixels (image, area, ThemeColours::white), 0);

        busyRow.setDownloading (false);
        EXPECT_FALSE (componentFlags::isSet (busyRow.downloadButton, componentFlags::downloadBusy));
        EXPECT_TRUE (busyRow.downloadButton.isEnabled());
        EXPECT_TRUE (busyRow.fullPackButton.isEnabled());
    }

    EXPECT_EQ (row (0).downloadButton.getTooltip(), "Click to download - 1 credit(s), then drag into your DAW");
    EXPECT_EQ (row (1).fullPackButton.getTooltip(), "Download full pack");
}

// On a ready sample row the invisible drag surface takes the mouse everywhere except over the
// row's buttons and link: the waveform and the labels drag the file instead of seeking.
TEST_F (ResultRowTest, DragSurfaceLeavesTheButtonsTheirClicks)
{
    openWindow();
    auto ready = sample (1001, "Ready");
    ready.owned = true;
    writeFile ("1001-Ready.wav");
    showRows ({ ready, sample (1002, "Not Ready") });

    struct Case
    {
        const char* name;
        std::function<juce::Component& (ResultRow&)> child;
        bool readyRowGoesToSurface;
    };

    const Case cases[] = {
        { "waveform", [] (ResultRow& r) -> juce::Component& { return r.waveformView; }, true },
        { "title", [] (ResultRow& r) -> juce::Component& { return r.titleLabel; }, true },
        { "tempo", [] (ResultRow& r) -> juce::Component& { return r.bpmLabel; }, true },
        { "preview button", [] (ResultRow& r) -> juce::Component& { return r.previewButton; }, false },
        { "publisher link", [] (ResultRow& r) -> juce::Component& { return r.publisherLink; }, false },
        { "parent pack button", [] (ResultRow& r) -> juce::Component& { return r.openParentPackButton; }, false },
        { "download button", [] (ResultRow& r) -> juce::Component& { return r.downloadButton; }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (size_t index : { (size_t) 0, (size_t) 1 })
        {
            auto& r = row (index);
            auto& child = c.child (r);
            const auto point = child.getBounds().getCentre();
            auto* target = r.getComponentAt (point);

            // A label takes no clicks itself: the row gets what falls on it.
            bool takesClicks = false, childrenTakeClicks = false;
            child.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
            auto* expected = c.readyRowGoesToSurface && r.fileReady ? static_cast<juce::Component*> (&r.dragSurface)
                             : takesClicks ? static_cast<juce::Component*> (&child)
                                           : static_cast<juce::Component*> (&r);
            EXPECT_EQ (target, expected) << r.sound.title << " at " << point.toString() << ", got "
                                         << (target != nullptr ? target->getName() + " " + describe (target->getBounds()) : "none");
        }
    }

    // The drag surface never paints.
    auto& surface = row (0).dragSurface;
    ASSERT_TRUE (surface.isVisible());
    juce::Image image (juce::Image::ARGB, surface.getWidth(), surface.getHeight(), true);
    juce::Graphics g (image);
    surface.paintEntireComponent (g, false);
    EXPECT_EQ (countPixels (image, image.getBounds(), juce::Colour()), surface.getWidth() * surface.getHeight());
    EXPECT_EQ (surface.getTooltip(), "Drag and drop to DAW");
    EXPECT_EQ (surface.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
}

// A row with an artwork URL fetches it on a job of its own and paints it over the whole square;
// a row without one starts no job and keeps the placeholder square.
TEST_F (ResultRowTest, ArtworkArrivesAndIsPainted)
{
    openWindow();
    ASSERT_TRUE (waitForBackgroundJobs());
    service->control ("POST", "/__test/requests/clear");

    // A URL of its own, so that the image cannot come from an earlier test's cache.
    auto withArtwork = sample (1001, "With Artwork");
    withArtwork.artworkUrl = juce::URL (service->origin() + "/media/artwork/pack-1.png?row=" + juce::Uuid().toString());
    const auto withoutArtwork = sample (1002, "Without Artwork");

    showRows ({ withoutArtwork });
    EXPECT_EQ (backgroundJobs::runningCount().load(), 0);
    const auto placeholder = paintRow (row (0));
    const auto centre = row (0).artworkImage.getBounds().getCentre();
    EXPECT_EQ (placeholder.getPixelAt (centre.x, centre.y), juce::Colour (0xff3c3f4c));

    showRows ({ withArtwork, withoutArtwork });
    auto& r = row (0);
    EXPECT_FALSE (r.artworkImage.getImage().isValid());
    ASSERT_TRUE (pumpUntil ([&] { return r.artworkImage.getImage().isValid(); }));
    ASSERT_TRUE (waitForBackgroundJobs());

    EXPECT_EQ (requestCount ("/media/artwork/pack-1.png"), 1);
    EXPECT_FALSE (row (1).artworkImage.getImage().isValid());
    EXPECT_EQ (r.artworkImage.getImagePlacement(), juce::RectanglePlacement (juce::RectanglePlacement::fillDestination));

    // What the row paints in the square is the artwork covering it.
    const auto area = r.artworkImage.getBounds();
    juce::Image expected (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics g (expected);
        g.fillAll (ThemeColours::ink);
        g.drawImage (r.artworkImage.getImage(), expected.getBounds().toFloat(), juce::RectanglePlacement::fillDestination);
    }

    const auto painted = paintRow (r);
    int differing = 0;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            if (! near (painted.getPixelAt (area.getX() + x, area.getY() + y), expected.getPixelAt (x, y), 3))
                ++differing;

    EXPECT_EQ (differing, 0);
    EXPECT_EQ (countPixels (painted, area, juce::Colour (0xff3c3f4c)), 0);
}

// Rows replaced while their artwork is on its way are gone when it arrives: the late images are
// dropped without touching anything (the sanitizer build checks that nothing is reached).
TEST_F (ResultRowTest, RowRemovedBeforeItsArtworkArrivesIsNotTouched)
{
    openWindow();
    ASSERT_TRUE (waitForBackgroundJobs());
    service->control ("POST", "/__test/requests/clear");
    // Held until the rows are replaced: a fixed delay could run out first on a busy machine.
    ASSERT_TRUE (service->holdRequests ("/media/artwork/*"));

    std::vector<Sound> slow;

    for (int i = 0; i < 5; ++i)
    {
        auto s = sample (1001 + i, "Slow " + juce::String (i));
        s.artworkUrl = juce::URL (service->origin() + "/media/artwork/pack-" + juce::String (i + 1) + ".jpg?row=" + juce::Uuid().toString());
        slow.push_back (s);
    }

    // Artwork is fetched four at a time: four requests are held, the fifth row's job waits its turn.
    showRows (slow);
    ASSERT_TRUE (pumpUntil ([&] { return requestCount ("/media/artwork/*") >= 4; }));
    const auto fetching = requestCount ("/media/artwork/*");
    EXPECT_GT (backgroundJobs::runningCount().load(), 0);

    // Replaced while the service still holds the answers back.
    showRows ({ sample (2001, "Newer"), sample (2002, "Newest") });
    ASSERT_TRUE (service->releaseHeld ("/media/artwork/*"));
    ASSERT_TRUE (waitForBackgroundJobs());

    const auto logged = requests ("/media/artwork/*");
    ASSERT_EQ (logged.size(), fetching) << "a row that went before its turn fetches nothing";

    for (const auto& request : *logged.getArray())
        EXPECT_EQ ((int) request["status"], 200);

    for (auto& r : access().resultRows())
        EXPECT_FALSE (r->artworkImage.getImage().isValid()) << r->sound.title;
}

// Under the real pointer the icon lights up: the arrow lime (amber brighter for an owned sample
// whose file is missing), the tick's circle wider and stronger; the row under the pointer is
// highlighted by the window's timer.
TEST_F (ResultRowTest, PointerOverTheDownloadButtonLightsTheIcon)
{
    if (! pointerToolAvailable())
        GTEST_SKIP() << "xdotool is needed to move the X pointer";

    auto ready = sample (1003, "On Disk");
    ready.owned = true;
    writeFile ("1003-On Disk.wav");
    auto missing = sample (1002, "Missing");
    missing.owned = true;

    openWindow();
    showRows ({ sample (1001, "Not Owned"), missing, ready });
    // A window the window manager leaves alone (no placement by hand, no frame), where it is put.
    editor->setTopLeftPosition (40, 40);
    editor->setVisible (true);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->toFront (false);
    ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing(); }));
    pumpFor (200);

    const auto circleUnderPointer = over (ThemeColours::ink.darker (0.65f), ThemeColours::lime.withAlpha ((juce::uint8) 0x47));

    struct Case
    {
        size_t row;
        juce::Colour expected;
        int minimum;
    };

    // From the bottom row up: a tooltip that opens below the pointer never lies where it goes next.
    const Case cases[] = {
        { 2, juce::Colour (0xffc8ff42), 5 },
        { 1, juce::Colour (0xffffbf33), 10 },
        { 0, ThemeColours::lime, 10 },
    };

    for (const auto& c : cases)
    {
        auto& r = row (c.row);
        SCOPED_TRACE (r.sound.title);
        // The window hears of the pointer from the display's motion events; one that went
        // missing is made again by moving away and back.
        const auto target = r.downloadButton.getScreenBounds().getCentre();
        bool reached = false;

        for (int attempt = 0; attempt < 5 && ! reached; ++attempt)
        {
            movePointer (target + juce::Point<int> (0, 80));
            movePointer (target);
            reached = pumpUntil ([&] { return r.downloadButton.isMouseOver (true) && r.hovered; }, 2000);
        }

        auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        ASSERT_TRUE (reached) << "the pointer did not reach the button: over " << r.downloadButton.isMouseOver (true)
                              << ", hovered " << r.hovered << ", pointer " << juce::Desktop::getMousePosition().toString()
                              << ", button " << r.downloadButton.getScreenBounds().toString() << ", under it "
                              << (under != nullptr ? under->getScreenBounds().toString() : juce::String ("nothing"));

        const auto image = paintRow (r);
        const auto area = r.downloadButton.getBounds();
        EXPECT_GE (countPixels (image, area, c.expected), c.minimum);
        EXPECT_EQ (countPixels (image, area, ThemeColours::white), 0);
        EXPECT_EQ (image.getPixelAt (4, 31), ThemeColours::ink.darker (0.65f)) << "the row is highlighted";

        if (c.row == 2)
        {
            // A circle 30 wide: its left edge at 6 px into the 42 px button, 2 px wider than at rest.
            const auto cy = area.getCentreY();
            EXPECT_TRUE (near (image.getPixelAt (area.getX() + 7, cy), circleUnderPointer, 3))
                << image.getPixelAt (area.getX() + 7, cy).toDisplayString (true);
            EXPECT_FALSE (near (image.getPixelAt (area.getX() + 5, cy), circleUnderPointer, 3));
        }
    }

    movePointer ({ 1590, 1190 });
    pumpFor (100);
    editor->removeFromDesktop();
}

// The row hands every user action to its callbacks with the right record.
TEST_F (ResultRowTest, CallbacksCarryTheirRecords)
{
    std::vector<juce::String> calls;
    const auto record = [&calls] (const juce::String& what) { calls.push_back (what); };

    const auto makeRow = [&] (const Sound& s)
    {
        auto r = std::make_unique<ResultRow> (
            s,
            [&] (ResultRow* row) { record ("preview " + row->sound.title); },
            [&] (ResultRow* row, double fraction) { record ("seek " + row->sound.title + " " + juce::String (fraction, 2)); },
            [&] (ResultRow* row, int delta) { record ("navigate " + row->sound.title + " " + juce::String (delta)); },
            [&] (const Sound& opened) { record ("open " + opened.title + (opened.isPack ? " pack " : " sample ") + juce::String (opened.packId)); },
            [&] (const Sound& item) { record ("download " + item.title); },
            [&] (const juce::String& text) { record ("status " + text); });
        r->onPublisher = [&] (const juce::String& name) { record ("publisher " + name); };
        r->setSize (920, 62);
        return r;
    };

    // Through the buttons' own mouse handlers, as the framework would deliver a click.
    const auto pressAndRelease = [] (juce::Button& button) { click (button); };

    const struct Case
    {
        const char* name;
        Sound sound;
        std::function<void (ResultRow&)> act;
        juce::String expected;
    } cases[] = {
        { "preview button", sample (1001, "S"), [&] (ResultRow& r) { pressAndRelease (r.previewButton); }, "preview S" },
        { "waveform", sample (1001, "S"), [] (ResultRow& r) {
              const juce::Point<float> at (r.waveformView.getWidth() / 4.0f, 5.0f);
              r.waveformView.mouseDown (mouseEvent (r.waveformView, at, at)); }, "seek S 0.25" },
        { "sample's artwork", sample (1001, "S"), [&] (ResultRow& r) { pressAndRelease (r.openParentPackButton); }, "open Deep Pack pack 3" },
        { "pack's artwork", pack (11, "P"), [&] (ResultRow& r) { pressAndRelease (r.openParentPackButton); }, "open P pack 11" },
        { "pack's title", pack (11, "P"), [&] (ResultRow& r) { pressAndRelease (r.openPackButton); }, "open P pack 11" },
        { "pack's Open button", pack (11, "P"), [&] (ResultRow& r) { pressAndRelease (r.downloadButton); }, "open P pack 11" },
        { "sample's download button", sample (1001, "S"), [&] (ResultRow& r) { pressAndRelease (r.downloadButton); }, "download S" },
        { "pack's full-pack button", pack (11, "P"), [&] (ResultRow& r) { pressAndRelease (r.fullPackButton); }, "download P" },
        { "publisher link", sample (1001, "S"), [&] (ResultRow& r) { pressAndRelease (r.publisherLink); }, "publisher Lowlands" },
        { "Up", sample (1001, "S"), [] (ResultRow& r) { EXPECT_TRUE (r.keyPressed (juce::KeyPress (juce::KeyPress::upKey), &r)); }, "navigate S -1" },
        { "Down", sample (1001, "S"), [] (ResultRow& r) { EXPECT_TRUE (r.keyPressed (juce::KeyPress (juce::KeyPress::downKey), &r.waveformView)); }, "navigate S 1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        calls.clear();
        auto r = makeRow (c.sound);
        c.act (*r);
        ASSERT_EQ (calls.size(), 1u);
        EXPECT_EQ (calls[0], c.expected);
    }

    // Up and Down with a modifier are not the row's; other keys neither.
    for (const auto& key : { juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0),
                             juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::ctrlModifier, 0),
                             juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::altModifier, 0),
                             juce::KeyPress (juce::KeyPress::leftKey), juce::KeyPress ('j') })
    {
        SCOPED_TRACE (key.getTextDescription());
        calls.clear();
        auto r = makeRow (sample (1001, "S"));
        EXPECT_FALSE (r->keyPressed (key, r.get()));
        EXPECT_TRUE (calls.empty());
    }

    // Empty optional callbacks are skipped.
    auto quiet = std::make_unique<ResultRow> (sample (1001, "Q"), [] (ResultRow*) {}, [] (ResultRow*, double) {},
                                              [] (ResultRow*, int) {}, nullptr, [] (const Sound&) {}, nullptr);
    quiet->setSize (920, 62);
    click (quiet->openParentPackButton);
    click (quiet->publisherLink);
    EXPECT_TRUE (quiet->publisherLink.isVisible() && quiet->openParentPackButton.isVisible());
}

// A pack whose identifier is 0 or less offers no way in: no Open button, no title or artwork
// link, and a click where they would be opens nothing.
TEST_F (ResultRowTest, APackWithoutAValidIdentifierCannotBeOpened)
{
    for (const auto id : { juce::int64 (0), juce::int64 (-1), std::numeric_limits<juce::int64>::min() })
    {
        SCOPED_TRACE (id);
        int opened = 0;
        ResultRow r (pack (id, "P"), [] (ResultRow*) {}, [] (ResultRow*, double) {}, [] (ResultRow*, int) {},
                     [&opened] (const Sound&) { ++opened; }, [] (const Sound&) {}, nullptr);
        r.setSize (920, 62);

        EXPECT_FALSE (r.downloadButton.isVisible()) << "an Open button";
        EXPECT_FALSE (r.openPackButton.isVisible()) << "a title link";
        EXPECT_FALSE (r.openParentPackButton.isVisible()) << "an artwork link";
        EXPECT_TRUE (r.fullPackButton.isVisible());

        for (auto* button : { static_cast<juce::Button*> (&r.downloadButton), static_cast<juce::Button*> (&r.openPackButton),
                              static_cast<juce::Button*> (&r.openParentPackButton) })
        {
            click (*button);
            button->triggerClick();
        }

        pumpFor (50);
        EXPECT_EQ (opened, 0);
    }
}

// Artwork already in the cache makes the row's job end almost as soon as it starts: page after
// page, every row still gets its image and nothing is touched after its thread has gone (the
// sanitizer builds watch the job threads' start and end).
class ResultRowThreadedTest : public ResultRowTest {};

TEST_F (ResultRowThreadedTest, CachedArtworkReachesEveryRowPageAfterPage)
{
    openWindow();
    ASSERT_TRUE (waitForBackgroundJobs());
    service->control ("POST", "/__test/requests/clear");
    const juce::URL artwork (service->origin() + "/media/artwork/pack-2.png?cached=" + juce::Uuid().toString());

    std::vector<Sound> page;

    for (int i = 0; i < 40; ++i)
    {
        auto s = sample (1001 + i, "Row " + juce::String (i));
        s.artworkUrl = artwork;
        page.push_back (s);
    }

    // One row brings the image into the cache.
    showRows ({ page[0] });
    ASSERT_TRUE (pumpUntil ([&] { return row (0).artworkImage.getImage().isValid(); }));
    ASSERT_TRUE (waitForBackgroundJobs());

    // The pages turn in a hidden host window. A hidden window keeps its rows and their jobs, so
    // every row still has to take the image, and a sanitizer build no longer spends most of the
    // test painting 40 rows a page.
    setHostWindowVisible (false);
    ASSERT_FALSE (editor->isShowing());

    for (int turn = 0; turn < 25; ++turn)
    {
        SCOPED_TRACE (turn);
        showRows (page);
        ASSERT_TRUE (pumpUntil ([&]
        {
            for (auto& r : access().resultRows())
                if (! r->artworkImage.getImage().isValid())
                    return false;

            return true;
        }));
    }

    ASSERT_TRUE (waitForBackgroundJobs());
    EXPECT_EQ (requestCount ("/media/artwork/pack-2.png"), 1) << "later pages found the image in the cache";
}

// A long list of rows whose artwork is slow to come: a few fetches run at once, each on a thread
// of its own, and the rest wait for their turn without one; rows that have gone by their turn
// fetch nothing.
TEST_F (ResultRowThreadedTest, ManyRowsFetchTheirArtworkAFewAtATime)
{
    openWindow();
    ASSERT_TRUE (waitForBackgroundJobs());
    service->control ("POST", "/__test/requests/clear");
    ASSERT_TRUE (service->setFault (juce::JSON::parse (R"({"path": "/media/artwork/*", "delay_ms": 300})")));

    const auto threads = [] { return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories); };
    const auto threadsBefore = threads();
    std::vector<Sound> many;

    for (int i = 0; i < 300; ++i)
    {
        auto s = sample (1001 + i, "Row " + juce::String (i));
        s.artworkUrl = juce::URL (service->origin() + "/media/artwork/pack-1.png?row=" + juce::String (i));
        many.push_back (s);
    }

    showRows (many);
    int mostThreads = threads();

    ASSERT_TRUE (pumpUntil ([&]
    {
        mostThreads = juce::jmax (mostThreads, threads());
        return requestCount ("/media/artwork/*") >= 12 && row (0).artworkImage.getImage().isValid();
    }));

    EXPECT_LE (mostThreads, threadsBefore + 6) << "four fetches, and room for one or two of the window's own jobs";
    EXPECT_FALSE (row (299).artworkImage.getImage().isValid());

    // However far the turns have come by now, only the four fetches under way may still ask.
    showRows ({ sample (2001, "Newer") });
    const auto requestedWhenTheRowsWent = requestCount ("/media/artwork/*");
    ASSERT_TRUE (waitForBackgroundJobs());
    EXPECT_LE (requestCount ("/media/artwork/*"), requestedWhenTheRowsWent + 4) << "the rows that went fetched nothing";
    EXPECT_LT (requestCount ("/media/artwork/*"), 100);
}

// The same at its most extreme: jobs with nothing to do end while their launch is still
// returning; each must have finished with its thread before the thread goes.
TEST_F (ResultRowThreadedTest, JobsThatEndAtOnceAreSafe)
{
    std::atomic<int> ran { 0 };

    for (int i = 0; i < 2000; ++i)
        backgroundJobs::launch ([&ran] { ran.fetch_add (1); });

    ASSERT_TRUE (waitForBackgroundJobs());
    EXPECT_EQ (ran.load(), 2000);
}

} // namespace talvoren

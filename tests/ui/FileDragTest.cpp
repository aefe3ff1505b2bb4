// Dragging a saved sample out of its row: when a press turns into a drag, what the system's file
// drag is given, the status texts before and after, and every case that must not drag. The
// framework's call is watched through its test seam; one test makes the real call on the display.

#include "EditorTestRig.h"
#include "support/PointerSupport.h"

#include "catalogue/DownloadsFolder.h"
#include "ui/widgets/DownloadDragButton.h"

namespace talvoren
{
using namespace testsupport;

namespace
{
const juce::String notReadyText = "Click to download first, then drag into your DAW. Dragging does not spend credits.";
const juce::String acceptedText = "Drop accepted by destination. Original file kept in Downloads/Talvoren Sounds.";

juce::String draggingText (const juce::String& fileName)
{
    return "Dragging " + fileName + " - drop onto a DAW audio track or Finder folder.";
}

Sound ownedSample (juce::int64 id, const juce::String& title, bool owned = true)
{
    Sound sound;
    sound.id = id;
    sound.title = title;
    sound.pack = "Deep Pack";
    sound.publisher = "Lowlands";
    sound.owned = owned;
    sound.packId = 3;
    sound.waveform = { 0.5f, 1.0f };
    return sound;
}

juce::File saveSampleFile (const juce::String& name)
{
    auto file = downloadsFolder().getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("RIFF....WAVEfmt ");
    return file;
}

/** Every call the buttons make to the framework's external file drag. */
struct DragCall
{
    juce::StringArray files;
    bool canMoveFiles;
    std::function<void()> onEnded;
};
} // namespace

class FileDragTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        setExternalFileDragForTesting ([this] (const juce::StringArray& files, bool canMove, std::function<void()> onEnded)
        {
            calls.push_back ({ files, canMove, std::move (onEnded) });
            return dragStarts;
        });
    }

    void TearDown() override
    {
        setExternalFileDragForTesting ({});
        calls.clear();
        closeWindowAndWaitOutItsLoadingStep();
        EditorTest::TearDown();
    }

    /** The window showing exactly these records. */
    EditorTestAccess showRows (std::vector<Sound> sounds)
    {
        if (editor == nullptr)
            openWindow();

        auto window = access();
        window.setResults (std::move (sounds));
        return window;
    }

    ResultRow& row (size_t index) { return *access().resultRows().at (index); }

    /** A press at `from` and drags through `moves`, all in the component's coordinates. */
    static void pressAndDrag (juce::Component& target, juce::Point<float> from, std::initializer_list<juce::Point<float>> moves,
                              juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        target.mouseDown (mouseEvent (target, from, from, buttons));

        for (const auto& to : moves)
            target.mouseDrag (mouseEvent (target, to, from, buttons));
    }

    static void release (juce::Component& target, juce::Point<float> at, juce::Point<float> from)
    {
        target.mouseUp (mouseEvent (target, at, from, juce::ModifierKeys()));
    }

    std::vector<DragCall> calls;
    bool dragStarts = true;
};

// The drag starts once the pointer is 6 px (rounded) from where it was pressed, whichever way it
// goes; the system is given the file's path, for copying only, and the preview stops.
TEST_F (FileDragTest, SixPixelsStartTheDragFiveDoNot)
{
    const auto file = saveSampleFile ("1001-Kick One.wav");
    auto window = showRows ({ ownedSample (1001, "Kick One") });
    auto& r = row (0);
    ASSERT_TRUE (r.fileReady);

    const std::pair<juce::Point<float>, bool> moves[] = {
        { { 5.0f, 0.0f }, false }, { { 3.0f, 4.0f }, false }, { { 0.0f, -5.4f }, false }, { { 5.49f, 0.0f }, false },
        { { 5.5f, 0.0f }, true }, { { 6.0f, 0.0f }, true }, { { -4.0f, -4.6f }, true }, { { 0.0f, 40.0f }, true },
    };

    for (auto* button : { &r.downloadButton, &r.dragSurface })
    {
        for (const auto& [move, starts] : moves)
        {
            SCOPED_TRACE ((button == &r.dragSurface ? "drag surface, " : "download button, ") + move.toString());
            calls.clear();
            window.statusLabel().setText ("before", juce::dontSendNotification);
            const auto previewRequests = window.previewRequestCounter()->load();

            const juce::Point<float> from (20.0f, 20.0f);
            pressAndDrag (*button, from, { from + move });

            ASSERT_EQ (calls.size(), starts ? 1u : 0u);
            EXPECT_EQ (button->dragStarted, starts);
            EXPECT_EQ (window.previewRequestCounter()->load(), previewRequests + (starts ? 1 : 0));

            if (starts)
            {
                EXPECT_EQ (calls[0].files, juce::StringArray (file.getFullPathName()));
                EXPECT_FALSE (calls[0].canMoveFiles);
                EXPECT_EQ (window.statusLabel().getText(), draggingText ("1001-Kick One.wav"));
                EXPECT_EQ (window.temporaryStatusText(), draggingText ("1001-Kick One.wav"));
                EXPECT_FALSE (button->isDown());

                // The system reports the end of the drag, dropped or not.
                calls[0].onEnded();
                EXPECT_EQ (window.statusLabel().getText(), acceptedText);
            }
            else
            {
                EXPECT_EQ (window.statusLabel().getText(), "before");
            }

            release (*button, from + move, from);
        }
    }

    EXPECT_TRUE (file.existsAsFile()) << "the drag leaves the file where it is";
}

// A press starts at most one drag and reports once; its release clicks nothing. The next press
// may drag again, and a press without a drag is an ordinary click.
TEST_F (FileDragTest, OneDragPerPressAndNoClickAfterIt)
{
    saveSampleFile ("1001-Kick One.wav");
    auto window = showRows ({ ownedSample (1001, "Kick One") });
    auto& button = row (0).downloadButton;
    const juce::Point<float> from (20.0f, 20.0f);

    int reports = 0;
    const auto forward = button.onStatus;
    button.onStatus = [&] (const juce::String& text) { ++reports; forward (text); };

    pressAndDrag (button, from, { from.translated (10, 0), from.translated (20, 0), from.translated (30, 5), from });
    EXPECT_EQ (calls.size(), 1u);
    EXPECT_EQ (reports, 1);
    release (button, from, from);
    pumpFor (50);
    EXPECT_EQ (window.signInPanel(), nullptr);

    pressAndDrag (button, from, { from.translated (0, 8) });
    EXPECT_EQ (calls.size(), 2u);
    EXPECT_EQ (reports, 2);
    release (button, from.translated (0, 8), from);
    pumpFor (50);
    EXPECT_EQ (window.signInPanel(), nullptr);

    // A press that moves less than 6 px is a click: not signed in, the download asks for a sign-in.
    pressAndDrag (button, from, { from.translated (3, 3) });
    release (button, from.translated (3, 3), from);
    EXPECT_EQ (calls.size(), 2u);
    EXPECT_EQ (reports, 2);
    EXPECT_NE (window.signInPanel(), nullptr);
}

// Only the left button drags.
TEST_F (FileDragTest, RightButtonDoesNotDrag)
{
    saveSampleFile ("1001-Kick One.wav");
    auto window = showRows ({ ownedSample (1001, "Kick One") });
    window.statusLabel().setText ("before", juce::dontSendNotification);

    for (auto* button : { &row (0).downloadButton, &row (0).dragSurface })
    {
        const juce::Point<float> from (20.0f, 20.0f);
        pressAndDrag (*button, from, { from.translated (20, 0), from.translated (40, 0) }, juce::ModifierKeys::rightButtonModifier);
        EXPECT_FALSE (button->dragStarted);
        button->mouseUp (mouseEvent (*button, from.translated (40, 0), from, juce::ModifierKeys()));
    }

    EXPECT_TRUE (calls.empty());
    EXPECT_EQ (window.statusLabel().getText(), "before");
}

// A row with nothing to drag says what to do instead, once per press, and never calls the
// system's drag: an owned sample whose file is missing, a folder in the file's place, a sample
// that is not owned.
TEST_F (FileDragTest, NothingToDragExplainsItselfOncePerPress)
{
    const auto folder = downloadsFolder().getChildFile ("1002-Folder.wav");
    ASSERT_TRUE (folder.createDirectory());
    saveSampleFile ("1003-Not Owned.wav");

    auto window = showRows ({ ownedSample (1001, "Missing"), ownedSample (1002, "Folder"),
                              ownedSample (1003, "Not Owned", false) });
    // The row's own lookup never offers a folder; a lookup that does is refused all the same.
    row (1).downloadButton.getFile = [folder] { return folder; };

    for (size_t index = 0; index < 3; ++index)
    {
        auto& r = row (index);
        SCOPED_TRACE (r.sound.title);
        EXPECT_FALSE (r.fileReady);
        EXPECT_FALSE (r.dragSurface.isVisible());

        int reports = 0;
        const auto forward = r.downloadButton.onStatus;
        r.downloadButton.onStatus = [&] (const juce::String& text) { ++reports; forward (text); };
        const auto previewRequests = window.previewRequestCounter()->load();

        for (int press = 1; press <= 2; ++press)
        {
            window.statusLabel().setText ("before", juce::dontSendNotification);
            const juce::Point<float> from (20.0f, 20.0f);
            pressAndDrag (r.downloadButton, from, { from.translated (8, 0), from.translated (16, 0) });
            release (r.downloadButton, from.translated (16, 0), from);

            EXPECT_EQ (reports, press);
            EXPECT_EQ (window.statusLabel().getText(), notReadyText);
        }

        EXPECT_TRUE (calls.empty());
        EXPECT_EQ (window.previewRequestCounter()->load(), previewRequests) << "the preview keeps playing";
    }

    EXPECT_EQ (window.signInPanel(), nullptr) << "a drag that explains itself is not a click";

    // The drag function itself refuses them, and drops its completion unused.
    int completions = 0;
    EXPECT_FALSE (beginNativeFileDrag (folder, [&] (bool) { ++completions; }));
    EXPECT_FALSE (beginNativeFileDrag (downloadsFolder().getChildFile ("1001-Missing.wav"), [&] (bool) { ++completions; }));
    EXPECT_FALSE (beginNativeFileDrag ({}, [&] (bool) { ++completions; }));
    EXPECT_EQ (completions, 0);
    EXPECT_TRUE (calls.empty());
}

// When the system cannot start the drag, the row says how to get the file instead.
TEST_F (FileDragTest, RefusedDragPointsToTheFile)
{
    saveSampleFile ("1001-Kick One.wav");
    auto window = showRows ({ ownedSample (1001, "Kick One") });
    dragStarts = false;

    const juce::Point<float> from (20.0f, 20.0f);
    pressAndDrag (row (0).downloadButton, from, { from.translated (10, 0) });
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (window.statusLabel().getText(), "Could not start dragging. Click to reveal the file in Finder and drag it from there.");
    release (row (0).downloadButton, from.translated (10, 0), from);
    EXPECT_EQ (window.signInPanel(), nullptr);
}

// A drag can outlive its row (new results arrive while the file is being dragged): its end then
// touches nothing.
TEST_F (FileDragTest, DragThatOutlivesItsRowEndsQuietly)
{
    saveSampleFile ("1001-Kick One.wav");
    auto window = showRows ({ ownedSample (1001, "Kick One") });

    const juce::Point<float> from (20.0f, 20.0f);
    pressAndDrag (row (0).dragSurface, from, { from.translated (0, 12) });
    ASSERT_EQ (calls.size(), 1u);

    window.setResults ({ ownedSample (1002, "Newer") });
    window.statusLabel().setText ("after", juce::dontSendNotification);
    calls[0].onEnded();
    EXPECT_EQ (window.statusLabel().getText(), "after");

    // The same with no completion at all.
    int completions = 0;
    const auto file = saveSampleFile ("1002-Newer.wav");
    EXPECT_TRUE (beginNativeFileDrag (file, nullptr));
    calls.back().onEnded();
    EXPECT_TRUE (beginNativeFileDrag (file, [&] (bool accepted) { completions += accepted ? 1 : 100; }));
    calls.back().onEnded();
    EXPECT_EQ (completions, 1);
}

// A button without a file lookup is a plain button: it clicks, and while dragged its state
// follows the pointer like any button's (here the real pointer is elsewhere, so the press is
// let go of); it starts no file drag and reports nothing.
TEST_F (FileDragTest, ButtonWithoutFileLookupIsAPlainButton)
{
    DownloadDragButton button;
    button.setSize (42, 46);
    button.setVisible (true);
    int clicks = 0;
    juce::StringArray reports;
    button.onClick = [&] { ++clicks; };
    button.onStatus = [&] (const juce::String& text) { reports.add (text); };

    const juce::Point<float> from (20.0f, 20.0f);
    click (button);
    EXPECT_EQ (clicks, 1);

    pressAndDrag (button, from, { from.translated (10, 0) });
    EXPECT_FALSE (button.dragStarted);
    EXPECT_FALSE (button.isDown());
    release (button, from.translated (10, 0), from);
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (calls.empty());
    EXPECT_TRUE (reports.isEmpty());

    // The hit test is the filter's when one is set.
    EXPECT_TRUE (button.hitTest (5, 5));
    button.hitTestFilter = [] (int x, int) { return x > 30; };
    EXPECT_FALSE (button.hitTest (5, 5));
    EXPECT_TRUE (button.hitTest (35, 5));
}

// Once on the display, a real press and move of the X pointer over a saved sample's button makes
// the framework start the X drag of the file; releasing the pointer ends it.
TEST_F (FileDragTest, PointerRealDragStartsAndEnds)
{
    setExternalFileDragForTesting ({});

    if (! pointerToolAvailable())
        GTEST_SKIP() << "xdotool is needed to press the X pointer";

    const auto file = saveSampleFile ("1001-Kick One.wav");
    auto window = showRows ({ ownedSample (1001, "Kick One") });
    // A window the window manager leaves alone (no placement by hand, no frame), where it is put.
    editor->setTopLeftPosition (40, 40);
    editor->setVisible (true);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->toFront (true);
    auto& button = row (0).downloadButton;
    ASSERT_TRUE (pumpUntil ([&] { return button.isShowing() && editor->getPeer() != nullptr; }));
    pumpFor (300);

    // A pointer that arrived before the window came to the front gets no event while it rests,
    // so the wait nudges it.
    const auto start = button.getScreenBounds().getCentre();
    movePointer (start);
    ASSERT_TRUE (pumpUntilNudging ([&] { return button.isMouseOver (true); }, 10000)) << "the pointer did not reach the button";

    xdotool ("mousedown 1");
    ASSERT_TRUE (pumpUntilNudging ([&] { return juce::Desktop::getInstance().getMainMouseSource().isDragging(); }, 3000))
        << "the press did not reach the window";

    for (int step = 1; step <= 4; ++step)
    {
        movePointer (start.translated (4 * step, 0));
        pumpFor (50);
    }

    const auto begun = pumpUntilNudging ([&] { return button.dragStarted; }, 3000);
    pumpFor (100);
    const auto statusWhileDragging = window.statusLabel().getText();

    xdotool ("mouseup 1");
    const auto ended = pumpUntilNudging ([&] { return window.statusLabel().getText() == acceptedText; }, 5000);

    EXPECT_TRUE (begun) << "no drag began from the press and move";
    EXPECT_EQ (statusWhileDragging, draggingText ("1001-Kick One.wav"));
    EXPECT_TRUE (ended) << "the drag did not end: " << window.statusLabel().getText();
    EXPECT_TRUE (file.existsAsFile());
    pumpFor (100);
    EXPECT_EQ (window.signInPanel(), nullptr) << "the release after the drag clicked the button";

    pumpFor (100);
    editor->removeFromDesktop();
}

} // namespace talvoren

/*
 * Turns a press and drag on a button into the system's drag of its downloaded file, and reports
 * each outcome as status text. mouseDown resets dragStarted, mouseDrag starts at most one drag per
 * press once the pointer has moved about 6 px, and mouseUp clears the down state so that the
 * release is not taken as a click. The framework's drag call sits behind a replaceable function,
 * so tests can stand in for it.
 */
#include "DownloadDragButton.h"

namespace talvoren
{
namespace
{
ExternalFileDrag& externalFileDrag()
{
    // A function-local static, built on first use and shared by every button and every test for
    // the rest of the program.
    static ExternalFileDrag drag;
    return drag;
}

bool performExternalFileDrag (const juce::StringArray& files, bool canMoveFiles, std::function<void()> onEnded)
{
    // An empty std::function converts to false, so the framework's drag runs unless a test has
    // installed a replacement.
    if (auto& replacement = externalFileDrag())
        return replacement (files, canMoveFiles, std::move (onEnded));

    return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, canMoveFiles, nullptr, std::move (onEnded));
}
} // namespace

void setExternalFileDragForTesting (ExternalFileDrag drag)
{
    externalFileDrag() = std::move (drag);
}

bool beginNativeFileDrag (const juce::File& file, std::function<void (bool)> onFinished)
{
    if (! file.existsAsFile())
        return false;

    // The framework only reports that the drag ended, so the callback always receives true; an
    // empty onFinished is skipped.
    return performExternalFileDrag (juce::StringArray (file.getFullPathName()), false,
                                    [finished = std::move (onFinished)]
                                    {
                                        if (finished)
                                            finished (true);
                                    });
}

DownloadDragButton::DownloadDragButton() = default;
DownloadDragButton::~DownloadDragButton() = default;

void DownloadDragButton::report (const juce::String& status) const
{
    if (onStatus)
        onStatus (status);
}

void DownloadDragButton::mouseEnter (const juce::MouseEvent& e)
{
    // Without getFile, or before the file is on disk, the tooltip and cursor stay as they were.
    if (getFile && getFile().existsAsFile())
    {
        setTooltip ("Drag and drop to DAW");
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    }

    juce::TextButton::mouseEnter (e);

    // Repainting the parent on both enter and exit lets anything it draws from the hover state
    // update.
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void DownloadDragButton::mouseExit (const juce::MouseEvent& e)
{
    juce::TextButton::mouseExit (e);

    if (auto* parent = getParentComponent())
        parent->repaint();
}

void DownloadDragButton::mouseDown (const juce::MouseEvent& e)
{
    dragStarted = false;
    juce::TextButton::mouseDown (e);
}

void DownloadDragButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! getFile)
    {
        juce::TextButton::mouseDrag (e);
        return;
    }

    // Moving from (10,10) to (14,15) is 6.4 px, which rounds to 6 and starts the drag; (13,14) is
    // 5 px and does not.
    const auto distance = juce::roundToInt ((e.position - e.mouseDownPosition).getDistanceFromOrigin());

    if (dragStarted || ! e.mods.isLeftButtonDown() || distance < 6)
        return;

    // One drag per press; the release that follows must not click.
    dragStarted = true;
    setState (juce::Button::buttonNormal);

    const auto file = getFile();

    // dragStarted stays true here, so this press tries no further drag, and the status explains
    // how to get the file.
    if (! file.existsAsFile())
    {
        report ("Click to download first, then drag into your DAW. Dragging does not spend credits.");
        return;
    }

    if (onDragStart)
        onDragStart();

    // The safe pointer keeps the callback from touching a button that was deleted before the drag
    // ended.
    auto onFinished = [safeThis = juce::Component::SafePointer<DownloadDragButton> (this)] (bool accepted)
    {
        auto* button = safeThis.getComponent();

        if (button == nullptr)
            return;

        button->report (accepted ? "Drop accepted by destination. Original file kept in Downloads/Talvoren Sounds."
                                 : "Drag cancelled. Your file is ready to drag again; no credits spent.");
    };

    if (beginNativeFileDrag (file, std::move (onFinished)))
        report ("Dragging " + file.getFileName() + " - drop onto a DAW audio track or Finder folder.");
    else
        report ("Could not start dragging. Click to reveal the file in Finder and drag it from there.");
}

void DownloadDragButton::mouseUp (const juce::MouseEvent& e)
{
    if (dragStarted)
        setState (juce::Button::buttonNormal);

    juce::TextButton::mouseUp (e);
}

bool DownloadDragButton::hitTest (int x, int y)
{
    // With a filter set, points it rejects fall through to whatever lies beneath, such as the
    // row's own buttons.
    return hitTestFilter ? hitTestFilter (x, y) : juce::TextButton::hitTest (x, y);
}

void DownloadDragButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // With dragOnly the button draws nothing but still takes mouse events as a drag surface.
    if (! dragOnly)
        juce::TextButton::paintButton (g, highlighted, down);
}

} // namespace talvoren

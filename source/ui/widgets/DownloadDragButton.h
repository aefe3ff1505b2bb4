#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace talvoren
{

/** A button that clicks like any other and, once its row has a downloaded file, turns a press
    and drag of 6 px or more into the system's file drag of that file. With dragOnly it paints
    nothing: the invisible drag surface over a whole row, whose hit test lets the row's own
    buttons keep their clicks. */
class DownloadDragButton : public juce::TextButton
{
public:
    DownloadDragButton();
    ~DownloadDragButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    bool dragOnly = false;
    std::function<bool (int, int)> hitTestFilter;
    std::function<juce::File()> getFile;
    std::function<void()> onDragStart;
    std::function<void (const juce::String&)> onStatus;
    bool dragStarted = false;

private:
    void report (const juce::String& status) const;
};

/** Starts the system's drag of one file (copy only, the system's own drag image). False, and
    onFinished dropped unused, when the file is missing or is a folder. The framework only says
    that the drag ended, so onFinished always receives true. */
bool beginNativeFileDrag (const juce::File& file, std::function<void (bool)> onFinished);

/** The framework call underneath beginNativeFileDrag: the files, whether they may be moved, and
    what to call when the drag has ended; true when a drag started. */
using ExternalFileDrag = std::function<bool (const juce::StringArray& files, bool canMoveFiles,
                                             std::function<void()> onEnded)>;

/** Replaces that call, so tests can watch drags without a desktop; an empty one restores it. */
void setExternalFileDragForTesting (ExternalFileDrag drag);

} // namespace talvoren

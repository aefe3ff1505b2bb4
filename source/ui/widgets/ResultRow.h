#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

#include "catalogue/CatalogueRecords.h"
#include "DownloadDragButton.h"
#include "MusicalKeyLabel.h"
#include "PreviewButton.h"
#include "PublisherLink.h"
#include "WaveformView.h"

namespace talvoren
{

/** One sample or pack of the result list: preview button, artwork, title, pack and publisher,
    waveform, duration, key, tempo and the download button; a sample whose file is saved turns
    its whole surface into a drag source. It keeps only display state: every action goes to the
    editor through its callbacks. */
class ResultRow : public juce::Component,
                  public juce::KeyListener
{
public:
    ResultRow (Sound sound,
               std::function<void (ResultRow*)> onPreview,
               std::function<void (ResultRow*, double)> onSeek,
               std::function<void (ResultRow*, int)> onNavigate,
               std::function<void (const Sound&)> onOpenPack,
               std::function<void (const Sound&)> onDownload,
               std::function<void (const juce::String&)> onStatus);
    ~ResultRow() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

    /** The preview's state as the editor sees it; progress 0 to 1. */
    void setPreviewState (bool playing, double progress);
    /** Busy while this item downloads: buttons disabled, three dots instead of the icon. */
    void setDownloading (bool busy);
    /** Looks for the saved file or archive; sets the ready flags and tooltips, without repainting. */
    void updateDownloadState();

    bool isHighlighted() const noexcept;

    std::function<void (const juce::String&)> onPublisher;
    std::function<void()> onStopPreview;
    Sound sound;
    bool isPlaying = false;
    bool keyboardMode = false;
    bool keyboardSelected = false;
    bool hovered = false;
    bool fileReady = false;
    bool packArchiveSaved = false;
    bool packPartlyOwned = false;
    PreviewButton previewButton;
    juce::ImageComponent artworkImage;
    juce::TextButton openParentPackButton;
    juce::Label titleLabel;
    juce::TextButton openPackButton;
    juce::Label subtitleLabel;
    PublisherLink publisherLink;
    WaveformView waveformView;
    juce::Label durationLabel;
    MusicalKeyLabel keyLabel;
    juce::Label bpmLabel;
    DownloadDragButton downloadButton;
    DownloadDragButton dragSurface;
    juce::TextButton fullPackButton;
    std::function<void (ResultRow*, int)> onNavigate;
    std::function<void (const Sound&)> onOpenPack;

private:
    // Cleared when the row goes, so that its artwork job, still waiting for its turn, is dropped.
    std::shared_ptr<std::atomic<bool>> artworkWanted = std::make_shared<std::atomic<bool>> (true);

    void setupCommonChildren (std::function<void (ResultRow*)> onPreview,
                              std::function<void (ResultRow*, double)> onSeek);
    void setupSampleChildren (std::function<void (const Sound&)> onDownload,
                              std::function<void (const juce::String&)> onStatus);
    void setupPackChildren (std::function<void (const Sound&)> onDownload);
    void openParentPack();
    void startArtworkJob();
    void showArtwork (const juce::Image& image);
    bool dragSurfaceTakesPoint (int x, int y) const;
    void paintDownloadIcon (juce::Graphics&);
    juce::Rectangle<int> textArea() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResultRow)
};

} // namespace talvoren

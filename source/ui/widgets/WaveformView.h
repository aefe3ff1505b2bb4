#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace talvoren
{

/** A row's waveform, which is also its seek bar: bars lit up to the played fraction and a
    playhead; a click or drag reports the fraction under the pointer. */
class WaveformView : public juce::Component
{
public:
    WaveformView();

    /** Scales the peaks' magnitudes so the largest is full height (48); nothing when every
        magnitude is zero. Values that are not finite are left out. */
    void setWaveform (const std::vector<float>& values);
    /** Clamped to 0..1; repaints on a change. */
    void setProgress (double fraction);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::vector<float> peaks;
    double progress = 0.0;
    std::function<void (double)> onSeek;

private:
    void seekTo (const juce::MouseEvent&);
};

} // namespace talvoren

#include "WaveformView.h"

#include "ui/lookandfeel/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace talvoren
{

WaveformView::WaveformView()
{
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    setWantsKeyboardFocus (true);
    setTitle ("Preview waveform");
    setDescription ("Click or drag to seek within the sound preview");
}

void WaveformView::setWaveform (const std::vector<float>& values)
{
    peaks.clear();
    repaint();

    // A peak that is not finite has no height to draw; it is left out.
    const auto isFinite = [] (float value) { return std::isfinite (value); };
    auto largest = 0.0f;

    // The largest magnitude, negative peaks included: measured against a tiny positive maximum
    // alone, a large negative peak overflowed to infinity, and bars between infinities were NaN.
    for (const auto value : values)
        if (isFinite (value))
            largest = std::max (largest, std::abs (value));

    if (! (largest > 0.0f))
        return;

    peaks.reserve (values.size());

    // Divided first, so that peaks near float's largest value do not overflow on the way; the
    // share is kept within 0..1 whatever the rounding.
    for (const auto value : values)
        if (isFinite (value))
            peaks.push_back (juce::jlimit (0.0f, 1.0f, std::abs (value) / largest) * 48.0f);

    repaint();
}

void WaveformView::setProgress (double fraction)
{
    const auto clamped = juce::jlimit (0.0, 1.0, fraction);

    if (clamped != progress)
    {
        progress = clamped;
        repaint();
    }
}

void WaveformView::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    seekTo (e);
}

void WaveformView::mouseDrag (const juce::MouseEvent& e)
{
    seekTo (e);
}

void WaveformView::seekTo (const juce::MouseEvent& e)
{
    const auto fraction = juce::jlimit (0.0, 1.0, (double) e.position.x / (double) juce::jmax (getWidth(), 1));

    if (fraction != progress)
    {
        progress = fraction;
        repaint();
    }

    if (onSeek)
        onSeek (progress);
}

void WaveformView::paint (juce::Graphics& g)
{
    if (peaks.empty())
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto n = peaks.size();
    const auto count = juce::jmax (1, (int) ((w + 1.0f) / 3.0f));
    const auto unit = w / (float) (3 * count - 1);
    const auto cy = h / 2.0f;
    const auto scale = juce::jmin (h / 48.0f, 1.0f);
    const auto barWidth = juce::jmin (w, 2.0f);
    const auto playedEdge = (float) progress * (float) (3 * count - 1) * unit;

    const auto unlit = ThemeColours::white.withAlpha ((juce::uint8) 0x47);
    const auto lit = ThemeColours::white.withAlpha ((juce::uint8) 0x9e);

    for (int i = 0; i < count; ++i)
    {
        // The peaks are resampled to the bars, the first bar at the first peak, the last at the last.
        const auto p = (double) (n - 1) * (double) i / (double) juce::jmax (count - 1, 1);
        const auto j = (size_t) p;
        const auto next = std::min (j + 1, n - 1);
        const auto v = peaks[j] + (peaks[next] - peaks[j]) * (float) (p - (double) j);
        const auto barHeight = juce::jmin (juce::jmax (v * scale, 1.0f), h);
        const auto x = 3.0f * (float) i * unit;
        const auto top = cy - barHeight / 2.0f;

        g.setColour (unlit);
        g.fillRect (x, top, barWidth, barHeight);

        if (x < playedEdge)
        {
            g.setColour (lit);
            g.fillRect (x, top, juce::jmax (juce::jmin (playedEdge - x, barWidth), 0.0f), barHeight);
        }
    }

    if (progress > 0.0 && progress < 1.0)
    {
        const auto px = juce::jlimit (0, juce::jmax (getWidth() - 1, 0), juce::roundToInt (w * (float) progress));
        g.setColour (ThemeColours::white.withAlpha ((juce::uint8) 0xe6));
        g.fillRect (px, 2, 1, juce::jmax (getHeight() - 4, 0));
    }
}

} // namespace talvoren

/*
 * A round button that shows a play triangle, or a pause glyph while playing. The playing flag,
 * changed only through setPlaying, chooses the glyph, the lime fill and the accessible title.
 */
#include "PreviewButton.h"

#include "ui/lookandfeel/ThemeColours.h"

namespace talvoren
{

PreviewButton::PreviewButton()
    : juce::Button ("Preview")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Play preview");
}

void PreviewButton::setPlaying (bool shouldShowPlaying)
{
    if (shouldShowPlaying == playing)
        return;

    playing = shouldShowPlaying;
    setTitle (playing ? "Pause preview" : "Play preview");
    repaint();
}

void PreviewButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto w = juce::jmax ((float) getWidth() - 2.0f, 0.0f);
    auto h = juce::jmax ((float) getHeight() - 2.0f, 0.0f);
    auto o = 1.0f;

    // A pressed button shrinks the circle by 2 px and moves its origin by 1 px, so it looks pushed
    // in while its centre stays put.
    if (down)
    {
        w = juce::jmax (w - 2.0f, 0.0f);
        h = juce::jmax (h - 2.0f, 0.0f);
        o = 2.0f;
    }

    // The circle is lime while playing or hovered, and white otherwise.
    g.setColour (playing || highlighted ? ThemeColours::lime : ThemeColours::white);
    g.fillEllipse (o, o, w, h);

    const auto cx = o + w / 2.0f, cy = o + h / 2.0f;
    g.setColour (ThemeColours::ink);

    if (playing)
    {
        // Two bars, each 13% of the width, with a gap of 0.7 bar widths centred on cx.
        const auto bw = 0.13f * w, bh = 0.38f * h, y = cy - bh / 2.0f;
        g.fillRoundedRectangle (cx - 1.35f * bw, y, bw, bh, 1.0f);
        g.fillRoundedRectangle (cx + 0.35f * bw, y, bw, bh, 1.0f);
        return;
    }

    // The triangle's size follows the width alone.
    const auto s = 0.19f * w;
    juce::Path triangle;
    // The back edge sits 0.55 s left of the centre and the tip s to the right.
    triangle.addTriangle (cx - 0.55f * s, cy - s, cx + s, cy, cx - 0.55f * s, cy + s);
    g.fillPath (triangle);
}

} // namespace talvoren

// The small controls of a result row: the preview button's drawing, the waveform's scaling,
// bars, seeking and playhead, the key label's small accidentals, the duration text and the
// publisher link's colours. Drawing is checked shape by shape through a recording context.

#include "AssertionLog.h"
#include "RecordingGraphics.h"

#include "ui/lookandfeel/TalvorenLookAndFeel.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/widgets/DurationFormat.h"
#include "ui/widgets/MusicalKeyLabel.h"
#include "ui/widgets/PreviewButton.h"
#include "ui/widgets/PublisherLink.h"
#include "ui/widgets/WaveformView.h"
#include "EditorTestRig.h"

#include <gtest/gtest.h>

namespace talvoren
{
using namespace testsupport;

namespace
{
using Kind = RecordingGraphics::Kind;

/** Counts the repaints a component asks for: the framework hands every repaint of a visible
    component to its cached image first. */
struct RepaintCounter : juce::CachedComponentImage
{
    explicit RepaintCounter (int& counter) : count (counter) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}
    int& count;
};

void countRepaints (juce::Component& component, int& counter)
{
    component.setVisible (true);
    component.setCachedComponentImage (new RepaintCounter (counter));
    counter = 0;
}

template <typename Paint>
std::vector<RecordingGraphics::Shape> record (int width, int height, Paint&& paint)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (width, 1), juce::jmax (height, 1), true);
    RecordingGraphics context (image);
    juce::Graphics g (context);
    paint (g);
    return context.shapes;
}

std::vector<RecordingGraphics::Shape> only (const std::vector<RecordingGraphics::Shape>& shapes, Kind kind)
{
    std::vector<RecordingGraphics::Shape> result;

    for (const auto& shape : shapes)
        if (shape.kind == kind)
            result.push_back (shape);

    return result;
}

void expectRect (juce::Rectangle<float> actual, float x, float y, float w, float h, float tolerance = 0.001f)
{
    EXPECT_NEAR (actual.getX(), x, tolerance) << actual.toString();
    EXPECT_NEAR (actual.getY(), y, tolerance) << actual.toString();
    EXPECT_NEAR (actual.getWidth(), w, tolerance) << actual.toString();
    EXPECT_NEAR (actual.getHeight(), h, tolerance) << actual.toString();
}

std::vector<RecordingGraphics::Shape> paintWaveform (WaveformView& view)
{
    return record (view.getWidth(), view.getHeight(), [&] (juce::Graphics& g) { view.paint (g); });
}

juce::Colour white (int alpha) { return ThemeColours::white.withAlpha ((juce::uint8) alpha); }
} // namespace

// A 30 x 30 button: the disc, pressed disc, pause bars and play triangle at the numbers of the
// design, in their colours.
TEST (RowControlsTest, PreviewButtonGeometry)
{
    PreviewButton button;
    button.setSize (30, 30);

    struct Case
    {
        const char* name;
        bool playing, highlighted, down;
        juce::Colour disc;
    };

    const Case cases[] = {
        { "play", false, false, false, ThemeColours::white },
        { "play under the pointer", false, true, false, ThemeColours::lime },
        { "play pressed", false, true, true, ThemeColours::lime },
        { "pause", true, false, false, ThemeColours::lime },
        { "pause pressed", true, false, true, ThemeColours::lime },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        button.setPlaying (c.playing);
        const auto shapes = only (record (30, 30, [&] (juce::Graphics& g) { button.paintButton (g, c.highlighted, c.down); }), Kind::path);

        ASSERT_EQ (shapes.size(), c.playing ? 3u : 2u);
        EXPECT_EQ (shapes[0].colour, c.disc);

        if (c.down)
            expectRect (shapes[0].bounds, 2, 2, 26, 26);
        else
            expectRect (shapes[0].bounds, 1, 1, 28, 28);

        for (size_t i = 1; i < shapes.size(); ++i)
            EXPECT_EQ (shapes[i].colour, ThemeColours::ink);

        // The glyph follows the disc: W 28 (26 pressed) around its centre.
        const auto o = c.down ? 2.0f : 1.0f, w = c.down ? 26.0f : 28.0f, centre = o + w / 2.0f;

        if (c.playing)
        {
            const auto bw = 0.13f * w, bh = 0.38f * w;
            expectRect (shapes[1].bounds, centre - 1.35f * bw, centre - bh / 2.0f, bw, bh);
            expectRect (shapes[2].bounds, centre + 0.35f * bw, centre - bh / 2.0f, bw, bh);

            if (! c.down)
            {
                expectRect (shapes[1].bounds, 10.086f, 9.68f, 3.64f, 10.64f);
                expectRect (shapes[2].bounds, 16.274f, 9.68f, 3.64f, 10.64f);
            }
        }
        else if (! c.down)
        {
            // The triangle (12.074, 9.68), (20.32, 15), (12.074, 20.32).
            expectRect (shapes[1].bounds, 12.074f, 9.68f, 20.32f - 12.074f, 20.32f - 9.68f);
        }
        else
        {
            const auto s = 0.19f * w;
            expectRect (shapes[1].bounds, centre - 0.55f * s, centre - s, 1.55f * s, 2.0f * s);
        }
    }

    // The triangle's size follows the width alone.
    button.setPlaying (false);
    button.setSize (30, 60);
    const auto tall = only (record (30, 60, [&] (juce::Graphics& g) { button.paintButton (g, false, false); }), Kind::path);
    ASSERT_EQ (tall.size(), 2u);
    expectRect (tall[1].bounds, 12.074f, 30.0f - 5.32f, 8.246f, 10.64f);
}

TEST (RowControlsTest, PreviewButtonChangesTitleAndRepaintsOnlyOnAChange)
{
    int repaints = 0;
    PreviewButton button;
    button.setSize (30, 30);
    countRepaints (button, repaints);

    EXPECT_EQ (button.getName(), "Preview");
    EXPECT_EQ (button.getTitle(), "Play preview");
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    button.setPlaying (true);
    button.setPlaying (true);
    EXPECT_EQ (repaints, 1);
    EXPECT_EQ (button.getTitle(), "Pause preview");

    button.setPlaying (false);
    button.setPlaying (false);
    EXPECT_EQ (repaints, 2);
    EXPECT_EQ (button.getTitle(), "Play preview");
}

// Peaks are scaled so that the largest magnitude, negative or positive, is full height; when every
// magnitude is zero nothing is drawn at all. Whatever the service sends, every bar is drawn, without
// a JUCE assertion, at a finite height of at least 1 px and at most the view's.
TEST (RowControlsTest, WaveformScalesItsPeaks)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto denormal = std::numeric_limits<float>::denorm_min();

    struct Case
    {
        const char* name;
        std::vector<float> values;
        std::vector<float> peaks;
    };

    const Case cases[] = {
        { "plain", { 0.5f, 1.0f, 0.25f }, { 24.0f, 48.0f, 12.0f } },
        { "a negative value larger than the largest", { -2.0f, 1.0f }, { 48.0f, 24.0f } },
        { "only negative values", { -1.0f, -0.5f }, { 48.0f, 24.0f } },
        { "a tiny positive maximum with huge negative peaks", { 1.0e-30f, -3.0e38f, 1.0e-30f, -1.5e38f }, { 0.0f, 48.0f, 0.0f, 24.0f } },
        { "only zeros", { 0.0f, 0.0f }, {} },
        { "zeros and a negative zero", { 0.0f, -0.0f }, {} },
        { "nothing", {}, {} },
        { "values that are not finite left out", { 1.0f, nan, inf, 0.5f, -inf }, { 48.0f, 24.0f } },
        { "not finite with a tiny maximum and a huge negative peak", { nan, 1.0e-30f, -inf, -3.0e38f, inf }, { 0.0f, 48.0f } },
        { "nothing finite", { nan, inf }, {} },
        { "near the largest float", { 3.0e38f, -1.5e38f }, { 48.0f, 24.0f } },
        { "denormals alone", { denormal, -2.0f * denormal }, { 24.0f, 48.0f } },
        { "denormals beside a normal peak", { denormal, -1.0f, 0.0f }, { 0.0f, 48.0f, 0.0f } },
    };

    // A lambda, so that a failed assertion ends only its own case.
    const auto check = [] (const Case& c)
    {
        WaveformView view;
        view.setSize (32, 32);
        view.setWaveform ({ 1.0f, 0.5f });   // replaced, not added to
        view.setWaveform (c.values);
        ASSERT_EQ (view.peaks.size(), c.peaks.size());

        for (size_t i = 0; i < c.peaks.size(); ++i)
            EXPECT_NEAR (view.peaks[i], c.peaks[i], 1.0e-6f) << i;

        AssertionLog assertions;
        const auto shapes = paintWaveform (view);
        EXPECT_EQ (assertions.text(), "");

        if (c.peaks.empty())
            EXPECT_TRUE (shapes.empty());
        else
            EXPECT_FALSE (shapes.empty());

        for (const auto& bar : only (shapes, Kind::rect))
        {
            EXPECT_TRUE (std::isfinite (bar.bounds.getY()) && std::isfinite (bar.bounds.getHeight())) << bar.bounds.toString();
            EXPECT_GE (bar.bounds.getHeight(), 1.0f);
            EXPECT_LE (bar.bounds.getHeight(), 32.0f);
        }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        check (c);
    }
}

// 292 x 32: 97 bars 2 px wide spread over the whole width, the first at the first peak and the
// last at the last, scaled by 32 / 48; lit up to the played edge; a playhead inside the sound.
TEST (RowControlsTest, WaveformBarsAndPlayhead)
{
    WaveformView view;
    view.setSize (292, 32);
    view.setWaveform ({ 0.25f, 1.0f });   // peaks 12 and 48

    const auto unit = 292.0f / 290.0f;
    const auto heightOfBar = [] (int i) { return (12.0f + 36.0f * (float) i / 96.0f) * 32.0f / 48.0f; };

    {
        SCOPED_TRACE ("not played");
        const auto bars = only (paintWaveform (view), Kind::rect);
        ASSERT_EQ (bars.size(), 97u);
        EXPECT_NEAR (bars[1].bounds.getX() - bars[0].bounds.getX(), 3.02f, 0.01f);

        for (int i = 0; i < 97; ++i)
        {
            SCOPED_TRACE (i);
            const auto h = heightOfBar (i);
            expectRect (bars[(size_t) i].bounds, 3.0f * (float) i * unit, 16.0f - h / 2.0f, 2.0f, h, 0.01f);
            EXPECT_EQ (bars[(size_t) i].colour, white (0x47));
        }

        EXPECT_NEAR (bars[0].bounds.getHeight(), 8.0f, 0.01f);
        EXPECT_NEAR (bars[96].bounds.getRight(), 292.0f, 0.02f);
        EXPECT_NEAR (bars[96].bounds.getHeight(), 32.0f, 0.01f);
    }

    {
        SCOPED_TRACE ("half played");
        view.setProgress (0.5);
        const auto rects = only (paintWaveform (view), Kind::rect);
        // 97 bars, the 49 that start before x 146 lit on top, and the playhead.
        ASSERT_EQ (rects.size(), 97u + 49u + 1u);

        std::vector<RecordingGraphics::Shape> lit;

        for (const auto& r : rects)
            if (r.colour == white (0x9e))
                lit.push_back (r);

        ASSERT_EQ (lit.size(), 49u);
        EXPECT_FLOAT_EQ (lit[0].bounds.getWidth(), 2.0f);
        // The bar that the edge crosses is lit only up to it.
        EXPECT_NEAR (lit[48].bounds.getRight(), 146.0f, 0.01f);
        EXPECT_LT (lit[48].bounds.getWidth(), 2.0f);

        EXPECT_EQ (rects.back().colour, white (0xe6));
        EXPECT_EQ (rects.back().bounds, juce::Rectangle<float> (146.0f, 2.0f, 1.0f, 28.0f));
    }

    for (const auto progress : { 0.0, 1.0 })
    {
        SCOPED_TRACE ("progress " + juce::String (progress));
        view.setProgress (progress);
        const auto rects = only (paintWaveform (view), Kind::rect);
        // No playhead at either end; 1 lights every bar whole.
        ASSERT_EQ (rects.size(), progress == 0.0 ? 97u : 194u);

        for (size_t i = 0; i < rects.size(); ++i)
        {
            // Each lit bar goes straight over its unlit one.
            EXPECT_EQ (rects[i].colour, white (progress > 0.0 && i % 2 == 1 ? 0x9e : 0x47));
            EXPECT_FLOAT_EQ (rects[i].bounds.getWidth(), 2.0f);
        }
    }

    {
        SCOPED_TRACE ("2 px wide");
        WaveformView narrow;
        narrow.setSize (2, 32);
        narrow.setWaveform ({ 0.5f, 1.0f, 0.25f });
        const auto bars = only (paintWaveform (narrow), Kind::rect);
        ASSERT_EQ (bars.size(), 1u);
        expectRect (bars[0].bounds, 0.0f, 8.0f, 2.0f, 16.0f);
    }

    {
        SCOPED_TRACE ("low peaks");
        WaveformView flat;
        flat.setSize (20, 32);
        flat.setWaveform ({ 1.0f, 0.001f });
        const auto bars = only (paintWaveform (flat), Kind::rect);
        // Every bar is at least 1 px high.
        ASSERT_FALSE (bars.empty());
        EXPECT_FLOAT_EQ (bars.back().bounds.getHeight(), 1.0f);
    }
}

TEST (RowControlsTest, WaveformProgressIsClampedAndRepaintsOnAChange)
{
    int repaints = 0;
    WaveformView view;
    view.setSize (292, 32);
    countRepaints (view, repaints);

    EXPECT_EQ (view.getTitle(), "Preview waveform");
    EXPECT_EQ (view.getDescription(), "Click or drag to seek within the sound preview");
    EXPECT_TRUE (view.getWantsKeyboardFocus());
    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));

    const std::pair<double, double> steps[] = { { 0.3, 0.3 }, { 0.3, 0.3 }, { -0.5, 0.0 }, { -2.0, 0.0 }, { 1.7, 1.0 }, { 1.0, 1.0 } };
    const int repaintsAfter[] = { 1, 1, 2, 2, 3, 3 };

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE (steps[i].first);
        view.setProgress (steps[i].first);
        EXPECT_DOUBLE_EQ (view.progress, steps[i].second);
        EXPECT_EQ (repaints, repaintsAfter[i]);
    }
}

// A click or drag reports the fraction under the pointer, clamped at both ends; a click at the
// current position still reports it.
TEST (RowControlsTest, WaveformSeeks)
{
    WaveformView view;
    view.setSize (292, 32);
    std::vector<double> seeks;
    view.onSeek = [&] (double fraction) { seeks.push_back (fraction); };

    const auto at = [] (float x) { return juce::Point<float> (x, 10.0f); };
    view.mouseDown (mouseEvent (view, at (146.0f), at (146.0f)));
    view.mouseDown (mouseEvent (view, at (146.0f), at (146.0f)));
    view.mouseDrag (mouseEvent (view, at (400.0f), at (146.0f)));
    view.mouseDrag (mouseEvent (view, at (-30.0f), at (146.0f)));
    view.mouseDrag (mouseEvent (view, at (73.0f), at (146.0f)));

    ASSERT_EQ (seeks.size(), 5u);
    EXPECT_DOUBLE_EQ (seeks[0], 0.5);
    EXPECT_DOUBLE_EQ (seeks[1], 0.5);
    EXPECT_DOUBLE_EQ (seeks[2], 1.0);
    EXPECT_DOUBLE_EQ (seeks[3], 0.0);
    EXPECT_DOUBLE_EQ (seeks[4], 0.25);
    EXPECT_DOUBLE_EQ (view.progress, 0.25);

    // Without a handler the view still follows the pointer.
    view.onSeek = nullptr;
    view.mouseDown (mouseEvent (view, at (292.0f), at (292.0f)));
    EXPECT_DOUBLE_EQ (view.progress, 1.0);

    // A view of no width cannot divide by it.
    WaveformView empty;
    empty.mouseDown (mouseEvent (empty, at (0.5f), at (0.5f)));
    EXPECT_DOUBLE_EQ (empty.progress, 0.5);
}

// The accidentals of a key are drawn at 12 and the letters at 16; a key too wide for the label
// shrinks to fit, a short one is never enlarged.
TEST (RowControlsTest, MusicalKeyLabelDrawsAccidentalsSmall)
{
    TalvorenLookAndFeel lookAndFeel (true);

    struct Case
    {
        const char* key;
        std::vector<int> smallCharacters;   // indices among the drawn glyphs
    };

    const Case cases[] = {
        { "F#min", { 1 } },
        { "Bbmin", { 1 } },
        { "ab", {} },
        { "Cmaj", {} },
        { "G#b", { 1 } },        // the "b" follows "#", not a note letter
        { "EbAb", { 1, 3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        MusicalKeyLabel label;
        label.setLookAndFeel (&lookAndFeel);
        label.setSize (86, 46);
        label.setText (c.key, juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, ThemeColours::amber);

        const auto glyphs = only (record (86, 46, [&] (juce::Graphics& g) { label.paint (g); }), Kind::glyph);
        ASSERT_EQ (glyphs.size(), (size_t) juce::String (c.key).length());

        for (size_t i = 0; i < glyphs.size(); ++i)
        {
            const auto small = std::find (c.smallCharacters.begin(), c.smallCharacters.end(), (int) i) != c.smallCharacters.end();
            EXPECT_FLOAT_EQ (glyphs[i].fontHeight, small ? 12.0f : 16.0f) << "glyph " << i;
            EXPECT_EQ (glyphs[i].colour, ThemeColours::amber);
            // Short keys are drawn at their own size.
            EXPECT_FLOAT_EQ (glyphs[i].transform.mat00, 1.0f);
        }

        label.setLookAndFeel (nullptr);
    }

    // The sharp and flat signs are accidentals wherever they stand; "b" only after A to G.
    EXPECT_TRUE (MusicalKeyLabel::isAccidental (0x266d, 'x'));
    EXPECT_TRUE (MusicalKeyLabel::isAccidental (0x266f, 0));
    EXPECT_TRUE (MusicalKeyLabel::isAccidental ('#', ' '));
    EXPECT_TRUE (MusicalKeyLabel::isAccidental ('b', 'G'));
    EXPECT_FALSE (MusicalKeyLabel::isAccidental ('b', 'H'));
    EXPECT_FALSE (MusicalKeyLabel::isAccidental ('b', 'a'));
    EXPECT_FALSE (MusicalKeyLabel::isAccidental ('B', 'A'));

    {
        SCOPED_TRACE ("too wide");
        MusicalKeyLabel label;
        label.setLookAndFeel (&lookAndFeel);
        label.setSize (40, 46);
        label.setText ("C# minor", juce::dontSendNotification);
        const auto glyphs = only (record (40, 46, [&] (juce::Graphics& g) { label.paint (g); }), Kind::glyph);
        ASSERT_FALSE (glyphs.empty());
        const auto scale = glyphs[0].transform.mat00;
        EXPECT_LT (scale, 1.0f);
        EXPECT_GT (scale, 0.3f);

        // Scaled and centred, the key fits between 2 px margins.
        for (const auto& glyph : glyphs)
        {
            const auto x = glyph.transform.mat00 * glyph.bounds.getX() + glyph.transform.mat02;
            EXPECT_GE (x, 2.0f - 0.01f);
            EXPECT_LE (x, 38.0f);
        }

        label.setLookAndFeel (nullptr);
    }

    {
        SCOPED_TRACE ("empty");
        MusicalKeyLabel label;
        label.setLookAndFeel (&lookAndFeel);
        label.setSize (86, 46);
        EXPECT_TRUE (record (86, 46, [&] (juce::Graphics& g) { label.paint (g); }).empty());
        label.setLookAndFeel (nullptr);
    }
}

TEST (RowControlsTest, FormatDuration)
{
    const std::pair<double, const char*> cases[] = {
        { 0.02, "0:00" }, { 0.5, "0:01" }, { 59.5, "1:00" }, { 75.4, "1:15" }, { 600.0, "10:00" },
        { 3600.0, "60:00" }, { -3.0, "0:00" }, { -0.4, "0:00" },
        { std::numeric_limits<double>::quiet_NaN(), "0:00" },
    };

    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (formatDuration (seconds), text) << seconds;
}

// Grey at rest, white under the pointer; text in the regular face at 14, never underlined or
// boxed.
TEST (RowControlsTest, PublisherLinkColours)
{
    TalvorenLookAndFeel lookAndFeel (true);
    PublisherLink link;
    link.setLookAndFeel (&lookAndFeel);
    link.setSize (120, 19);
    link.setButtonText ("Lowlands");

    for (const auto highlighted : { false, true })
    {
        SCOPED_TRACE (highlighted ? "under the pointer" : "at rest");
        const auto shapes = record (120, 19, [&] (juce::Graphics& g) { link.paintButton (g, highlighted, false); });
        const auto glyphs = only (shapes, Kind::glyph);
        ASSERT_EQ (glyphs.size(), 8u);
        EXPECT_EQ (shapes.size(), glyphs.size());   // no background, outline or underline

        for (const auto& glyph : glyphs)
        {
            EXPECT_EQ (glyph.colour, highlighted ? ThemeColours::white : ThemeColours::grey);
            EXPECT_FLOAT_EQ (glyph.fontHeight, 14.0f);
        }
    }

    link.setLookAndFeel (nullptr);
}

// A link that has the keyboard focus is white without the pointer on it. Focus needs a window on
// the display, which the tests that move the pointer have to themselves.
TEST (RowControlsPointerTest, PublisherLinkWithFocusIsWhite)
{
    TalvorenLookAndFeel lookAndFeel (true);
    juce::Component window;
    PublisherLink link;
    window.setLookAndFeel (&lookAndFeel);
    window.setSize (200, 60);
    window.addAndMakeVisible (link);
    link.setBounds (10, 10, 120, 19);
    link.setButtonText ("Lowlands");
    link.setWantsKeyboardFocus (true);
    window.setTopLeftPosition (40, 40);
    window.setVisible (true);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.toFront (true);

    ASSERT_TRUE (pumpUntil ([&]
    {
        link.grabKeyboardFocus();
        pumpFor (20);
        return link.hasKeyboardFocus (true);
    }, 5000));

    const auto glyphs = only (record (120, 19, [&] (juce::Graphics& g) { link.paintButton (g, false, false); }), Kind::glyph);
    ASSERT_FALSE (glyphs.empty());
    EXPECT_EQ (glyphs[0].colour, ThemeColours::white);

    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);
}

} // namespace talvoren

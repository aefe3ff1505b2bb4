/*
 * Wraps a software renderer that draws into the target image, forwarding every drawing call to it
 * while each fill also appends a Shape to the public list. A stack of State entries follows the
 * renderer's save and restore calls, so each recorded shape carries the fill colour and
 * accumulated transform in force when it was drawn. Tests read the shapes directly, or filter them
 * by kind with shapesOf.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace talvoren::testsupport
{

/** A graphics context that draws into an image like the window does and also writes down every
    shape it is asked to fill, with its bounds in the painter's own coordinates and its colour, so
    that a control's drawing can be checked against exact numbers. */
class RecordingGraphics : public juce::LowLevelGraphicsContext
{
public:
    enum class Kind { rect, path, glyph, image };

    struct Shape
    {
        Kind kind;
        juce::Rectangle<float> bounds;   // the glyph's origin for glyphs
        juce::Colour colour;
        float fontHeight = 0.0f;         // glyphs only
        juce::AffineTransform transform; // the context's transform when it was drawn
    };

    explicit RecordingGraphics (juce::Image& target)
        : renderer (target)
    {
        // Seeds the base state so state() always has a back element to read and write.
        states.push_back ({});
    }

    std::vector<Shape> shapes;

    // Returns copies in drawing order, or an empty vector when nothing of that kind was drawn.
    std::vector<Shape> shapesOf (Kind kind) const
    {
        std::vector<Shape> result;

        for (const auto& shape : shapes)
            if (shape.kind == kind)
                result.push_back (shape);

        return result;
    }

    bool isVectorDevice() const override                                  { return false; }
    // New transforms go in front of the current one. After setOrigin (10, 5) and then addTransform
    // of a scale of 2, point (1, 1) is scaled to (2, 2) first and then shifted to (12, 7),
    // matching the renderer's order.
    void setOrigin (juce::Point<int> o) override                          { state().transform = juce::AffineTransform::translation (o).followedBy (state().transform); renderer.setOrigin (o); }
    void addTransform (const juce::AffineTransform& t) override           { state().transform = t.followedBy (state().transform); renderer.addTransform (t); }
    float getPhysicalPixelScaleFactor() override                          { return renderer.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override         { return renderer.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override { return renderer.clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override    { renderer.excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override        { renderer.clipToPath (p, t); }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override { renderer.clipToImageAlpha (i, t); }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override    { return renderer.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override                   { return renderer.getClipBounds(); }
    bool isClipEmpty() const override                                     { return renderer.isClipEmpty(); }
    // Pushes a copy of the current state so that later origin, transform and fill changes can be
    // undone by restoreState.
    void saveState() override                                             { states.push_back (state()); renderer.saveState(); }
    // The base state is never popped, so an unmatched restoreState keeps the last base state
    // instead of emptying the stack.
    void restoreState() override                                          { if (states.size() > 1) states.pop_back(); renderer.restoreState(); }
    void beginTransparencyLayer (float opacity) override                  { renderer.beginTransparencyLayer (opacity); }
    void endTransparencyLayer() override                                  { renderer.endTransparencyLayer(); }
    // Gradient and image fills record juce::Colour(), which is transparent black, so only solid
    // fills leave a meaningful colour on their shapes.
    void setFill (const juce::FillType& fill) override                    { state().colour = fill.isColour() ? fill.colour : juce::Colour(); renderer.setFill (fill); }
    void setOpacity (float opacity) override                              { renderer.setOpacity (opacity); }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { renderer.setInterpolationQuality (q); }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        // Integer rectangles are converted so that every recorded bound has one type.
        add (Kind::rect, r.toFloat());
        renderer.fillRect (r, replace);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        add (Kind::rect, r);
        renderer.fillRect (r);
    }

    void fillRectList (const juce::RectangleList<float>& list) override
    {
        for (const auto& r : list)
            add (Kind::rect, r);

        renderer.fillRectList (list);
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        // The bounds include the path's own transform t, but not the context's accumulated
        // transform, which is stored separately in the shape.
        add (Kind::path, path.getBoundsTransformed (t));
        renderer.fillPath (path, t);
    }

    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        add (Kind::image, image.getBounds().toFloat().transformedBy (t));
        renderer.drawImage (image, t);
    }

    void drawLine (const juce::Line<float>& line) override
    {
        // The rectangle spans the line's two ends whatever their order. A horizontal line gives a
        // rectangle of zero height.
        add (Kind::path, juce::Rectangle<float> (line.getStart(), line.getEnd()));
        renderer.drawLine (line);
    }

    void setFont (const juce::Font& font) override { renderer.setFont (font); }
    const juce::Font& getFont() override           { return renderer.getFont(); }

    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        // A glyph is recorded as a zero-sized rectangle at the translation of t. fontHeight is set
        // after add, which always writes 0.
        add (Kind::glyph, juce::Rectangle<float> (t.getTranslationX(), t.getTranslationY(), 0.0f, 0.0f));
        shapes.back().fontHeight = renderer.getFont().getHeight();
        renderer.drawGlyph (glyph, t);
    }

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::Colour colour;
    };

    State& state() { return states.back(); }

    void add (Kind kind, juce::Rectangle<float> bounds)
    {
        // Each shape takes its colour and transform from the top of the state stack at the moment
        // it is drawn.
        shapes.push_back ({ kind, bounds, state().colour, 0.0f, state().transform });
    }

    juce::LowLevelGraphicsSoftwareRenderer renderer;
    std::vector<State> states;
};

} // namespace talvoren::testsupport

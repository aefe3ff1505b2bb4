/*
 * Paints a label's text with its accidentals in a smaller font, then shrinks the whole line to fit
 * the width and centres it. paint uses isAccidental to split the text into alternating runs of
 * letters and accidentals, builds one attributed string, lays it out once and draws it under a
 * scaling transform.
 */
#include "MusicalKeyLabel.h"

#include "ui/lookandfeel/TalvorenLookAndFeel.h"

namespace talvoren
{

bool MusicalKeyLabel::isAccidental (juce::juce_wchar character, juce::juce_wchar previous)
{
    // The Unicode flat and sharp signs are matched by code point, alongside the ASCII sharp.
    if (character == '#' || character == 0x266d || character == 0x266f)
        return true;

    // A "b" counts only right after a capital note letter. In "Db" the b is drawn small, but a b
    // after a space or a lower-case letter stays full size.
    return character == 'b' && previous >= 'A' && previous <= 'G';
}

void MusicalKeyLabel::paint (juce::Graphics& g)
{
    const auto mainFont = themeFont (*this, 16.0f, true, getFont());
    const auto accidentalFont = mainFont.withHeight (12.0f);
    const auto colour = findColour (juce::Label::textColourId);

    // One append per run of letters or of accidentals: each append copies the text so far and
    // walks every range, so appending character by character would cost the square of the length.
    const auto text = getText();
    juce::AttributedString key;
    auto runStart = text.getCharPointer();
    auto runIsAccidental = false;
    juce::juce_wchar previous = 0;
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        const auto here = p;
        const auto character = p.getAndAdvance();
        const auto accidental = isAccidental (character, previous);

        // A run closes where the kind of character changes; the first character never closes an
        // empty run.
        if (here != runStart && accidental != runIsAccidental)
        {
            key.append (juce::String (runStart, here), runIsAccidental ? accidentalFont : mainFont, colour);
            runStart = here;
        }

        runIsAccidental = accidental;
        previous = character;
    }

    if (p != runStart)
        key.append (juce::String (runStart, p), runIsAccidental ? accidentalFont : mainFont, colour);

    juce::TextLayout layout;
    // The wide limit keeps the line on one row, so its natural width can be measured.
    layout.createLayout (key, 1000.0f);
    const auto lw = layout.getWidth(), lh = layout.getHeight();

    const auto areaWidth = (float) juce::jmax (getWidth() - 4, 0);
    const auto areaHeight = (float) juce::jmax (getHeight(), 0);
    // The scale never exceeds 1: a 200 px line in a 100 px area draws at 0.5, while a 50 px line
    // stays full size. The 1 px floor avoids dividing by zero on empty text.
    const auto scale = juce::jmin (areaWidth / juce::jmax (lw, 1.0f), 1.0f);

    juce::Graphics::ScopedSaveState state (g);
    // The 2 px offset pairs with the 4 px taken off the width, leaving an equal margin on each
    // side.
    g.addTransform (juce::AffineTransform::scale (scale)
                        .translated (2.0f + areaWidth / 2.0f - lw * scale / 2.0f, areaHeight / 2.0f - lh * scale / 2.0f));
    layout.draw (g, { 0.0f, 0.0f, lw, lh });
}

} // namespace talvoren

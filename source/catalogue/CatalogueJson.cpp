#include "CatalogueJson.h"

#include <cmath>
#include <limits>

namespace talvoren
{
namespace
{
// Counts brackets outside strings as JUCE's parser reads them: strings in double or single
// quotes, a backslash taking the next character with it. Where the parser would stop at a
// syntax error the count may go on, which can only refuse text that would not parse anyway.
bool nestsWithin (const juce::String& text, int maxNesting)
{
    int depth = 0;
    juce::juce_wchar quote = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            // getAndAdvance, as the parser reads: it stops at the end of text that is not valid
            // UTF-8, where ++ would run past it.
            if (c == '\\')
            {
                if (p.isEmpty())
                    break;

                p.getAndAdvance();
            }
            else if (c == quote)
            {
                quote = 0;
            }
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxNesting)
                return false;
        }
        else if ((c == ']' || c == '}') && depth > 0)
        {
            --depth;
        }
    }

    return true;
}
} // namespace

juce::var parseAnswerText (const juce::String& text)
{
    return nestsWithin (text, maxAnswerNesting) ? juce::JSON::parse (text) : juce::var();
}

bool isJsonObject (const juce::var& value)
{
    // var::isObject() is also true for arrays, whose DynamicObject is null.
    return value.isObject() && ! value.isArray() && value.getDynamicObject() != nullptr;
}

juce::var propertyOf (const juce::var& value, const juce::Identifier& name)
{
    if (! isJsonObject (value))
        return {};
    return value.getDynamicObject()->getProperty (name);
}

bool hasJsonProperty (const juce::var& value, const juce::Identifier& name)
{
    return isJsonObject (value) && value.getDynamicObject()->hasProperty (name);
}

juce::String propertyAsString (const juce::var& value, const juce::Identifier& name)
{
    return propertyOf (value, name).toString();
}

juce::String propertyAsString (const juce::var& value, const juce::Identifier& name, int maxCharacters)
{
    const auto text = propertyAsString (value, name);
    return text.length() > maxCharacters ? text.substring (0, maxCharacters) : text;
}

juce::String propertyAsWholeString (const juce::var& value, const juce::Identifier& name, int maxCharacters)
{
    const auto text = propertyAsString (value, name);
    return text.length() > maxCharacters ? juce::String() : text;
}

juce::int64 propertyAsInteger (const juce::var& value, const juce::Identifier& name,
                               juce::int64 lowest, juce::int64 highest)
{
    const auto property = propertyOf (value, name);

    if (property.isInt() || property.isInt64())
        return juce::jlimit (lowest, highest, (juce::int64) property);

    const auto number = (double) property;

    if (! std::isfinite (number))
        return juce::jlimit (lowest, highest, (juce::int64) 0);

    // The ends are compared as doubles, which may round them outwards (the largest int64 becomes
    // 2^63): a whole number strictly inside them always converts.
    const auto whole = std::trunc (number);

    if (whole >= (double) highest)
        return highest;

    if (whole <= (double) lowest)
        return lowest;

    return (juce::int64) whole;
}

int propertyAsCount (const juce::var& value, const juce::Identifier& name)
{
    return (int) propertyAsInteger (value, name, 0, std::numeric_limits<int>::max());
}

double propertyAsNumber (const juce::var& value, const juce::Identifier& name, double lowest, double highest)
{
    const auto number = (double) propertyOf (value, name);
    return juce::jlimit (lowest, highest, std::isfinite (number) ? number : 0.0);
}

FilterChoiceList parseChoiceList (const juce::var& value)
{
    FilterChoiceList choices;
    if (auto* elements = value.getArray())
        for (const auto& element : *elements)
            if (isJsonObject (element))
                choices.emplace_back (propertyAsString (element, "id", textLimits::identifier),
                                      propertyAsString (element, "title", textLimits::name));
    return choices;
}

namespace
{
juce::URL urlProperty (const juce::var& element, const juce::Identifier& name)
{
    return juce::URL (propertyAsWholeString (element, name, textLimits::url));
}

juce::int64 identifierProperty (const juce::var& element, const juce::Identifier& name)
{
    return propertyAsInteger (element, name, std::numeric_limits<juce::int64>::min(),
                              std::numeric_limits<juce::int64>::max());
}

// An element that is no number still converts, so an odd value gives 0 rather than shifting the
// peaks that follow. A peak that is not finite, or beyond float's range, is left out: it has no
// bar height to draw.
std::vector<float> waveformProperty (const juce::var& element)
{
    std::vector<float> peaks;
    if (auto* values = propertyOf (element, "waveform").getArray())
    {
        peaks.reserve ((size_t) values->size());
        for (const auto& value : *values)
            if (const auto peak = (double) value; std::abs (peak) <= (double) std::numeric_limits<float>::max())
                peaks.push_back ((float) peak);
    }
    return peaks;
}
} // namespace

Sound readSampleElement (const juce::var& element)
{
    Sound sound;
    sound.id = identifierProperty (element, "id");
    sound.title = propertyAsString (element, "title", textLimits::title);
    sound.pack = propertyAsString (element, "pack", textLimits::title);
    sound.publisher = propertyAsString (element, "publisher", textLimits::name);
    sound.key = propertyAsString (element, "key", textLimits::key);
    sound.bpm = propertyAsNumber (element, "bpm", 0.0, numberLimits::maximumTempo);
    sound.duration = propertyAsNumber (element, "duration", 0.0, numberLimits::maximumDuration);
    sound.isLoop = (bool) propertyOf (element, "is_loop");
    sound.owned = (bool) propertyOf (element, "owned");
    sound.creditCost = propertyAsCount (element, "credit_cost");
    sound.previewUrl = urlProperty (element, "preview_url");
    sound.artworkUrl = urlProperty (element, "artwork_url");
    sound.downloadUrl = urlProperty (element, "download_url");
    sound.packId = identifierProperty (element, "pack_id");
    sound.packSlug = propertyAsString (element, "pack_slug", textLimits::name);
    sound.waveform = waveformProperty (element);
    return sound;
}

Sound readPackElement (const juce::var& element)
{
    Sound sound;
    sound.id = identifierProperty (element, "id");
    sound.packId = sound.id;
    sound.title = propertyAsString (element, "title", textLimits::title);
    sound.pack = sound.title;
    sound.packSlug = propertyAsString (element, "slug", textLimits::name);
    sound.publisher = propertyAsString (element, "publisher", textLimits::name);
    sound.previewUrl = urlProperty (element, "preview_url");
    sound.artworkUrl = urlProperty (element, "artwork_url");
    sound.sampleCount = propertyAsCount (element, "sample_count");
    sound.ownedSampleCount = propertyAsCount (element, "owned_sample_count");
    sound.isPack = true;
    sound.owned = (bool) propertyOf (element, "owned");
    sound.waveform = waveformProperty (element);
    return sound;
}

} // namespace talvoren

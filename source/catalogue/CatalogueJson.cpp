#include "CatalogueJson.h"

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

FilterChoiceList parseChoiceList (const juce::var& value)
{
    FilterChoiceList choices;
    if (auto* elements = value.getArray())
        for (const auto& element : *elements)
            if (isJsonObject (element))
                choices.emplace_back (propertyAsString (element, "id"), propertyAsString (element, "title"));
    return choices;
}

namespace
{
juce::URL urlProperty (const juce::var& element, const juce::Identifier& name)
{
    return juce::URL (propertyAsString (element, name));
}

// Every element converts, so an odd value gives 0 rather than shifting the peaks that follow.
std::vector<float> waveformProperty (const juce::var& element)
{
    std::vector<float> peaks;
    if (auto* values = propertyOf (element, "waveform").getArray())
    {
        peaks.reserve ((size_t) values->size());
        for (const auto& value : *values)
            peaks.push_back ((float) (double) value);
    }
    return peaks;
}
} // namespace

Sound readSampleElement (const juce::var& element)
{
    Sound sound;
    sound.id = (juce::int64) propertyOf (element, "id");
    sound.title = propertyAsString (element, "title");
    sound.pack = propertyAsString (element, "pack");
    sound.publisher = propertyAsString (element, "publisher");
    sound.key = propertyAsString (element, "key");
    sound.bpm = (double) propertyOf (element, "bpm");
    sound.duration = (double) propertyOf (element, "duration");
    sound.isLoop = (bool) propertyOf (element, "is_loop");
    sound.owned = (bool) propertyOf (element, "owned");
    sound.creditCost = (int) propertyOf (element, "credit_cost");
    sound.previewUrl = urlProperty (element, "preview_url");
    sound.artworkUrl = urlProperty (element, "artwork_url");
    sound.downloadUrl = urlProperty (element, "download_url");
    sound.packId = (juce::int64) propertyOf (element, "pack_id");
    sound.packSlug = propertyAsString (element, "pack_slug");
    sound.waveform = waveformProperty (element);
    return sound;
}

Sound readPackElement (const juce::var& element)
{
    Sound sound;
    sound.id = (juce::int64) propertyOf (element, "id");
    sound.packId = sound.id;
    sound.title = propertyAsString (element, "title");
    sound.pack = sound.title;
    sound.packSlug = propertyAsString (element, "slug");
    sound.publisher = propertyAsString (element, "publisher");
    sound.previewUrl = urlProperty (element, "preview_url");
    sound.artworkUrl = urlProperty (element, "artwork_url");
    sound.sampleCount = (int) propertyOf (element, "sample_count");
    sound.ownedSampleCount = (int) propertyOf (element, "owned_sample_count");
    sound.isPack = true;
    sound.owned = (bool) propertyOf (element, "owned");
    sound.waveform = waveformProperty (element);
    return sound;
}

} // namespace talvoren

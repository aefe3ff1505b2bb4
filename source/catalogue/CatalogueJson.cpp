#include "CatalogueJson.h"

namespace talvoren
{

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

// The catalogue readers on any answer text, parsed as the client parses answers (refused when
// nested too deep): a search answer's elements as samples and as packs, every property as a
// choice list, the pack invariants the rest of the client relies on, and the bounds of every
// text and number that the readers keep.
#include "FuzzTarget.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "catalogue/CatalogueJson.h"

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}

bool within (double value, double lowest, double highest)
{
    return std::isfinite (value) && value >= lowest && value <= highest;
}

// Every text within its bound, every number finite and within its field's range.
void requireBounded (const talvoren::Sound& sound)
{
    namespace limits = talvoren::textLimits;
    require (sound.title.length() <= limits::title && sound.pack.length() <= limits::title);
    require (sound.publisher.length() <= limits::name && sound.packSlug.length() <= limits::name);
    require (sound.key.length() <= limits::key);
    require (within (sound.bpm, 0.0, talvoren::numberLimits::maximumTempo));
    require (within (sound.duration, 0.0, talvoren::numberLimits::maximumDuration));
    require (sound.creditCost >= 0 && sound.sampleCount >= 0 && sound.ownedSampleCount >= 0);

    for (const auto peak : sound.waveform)
        require (std::isfinite (peak));
}

void readEveryWay (const juce::var& value)
{
    const auto sample = talvoren::readSampleElement (value);
    require (! sample.isPack);
    requireBounded (sample);

    const auto pack = talvoren::readPackElement (value);
    require (pack.isPack && pack.packId == pack.id && pack.pack == pack.title && pack.creditCost == 1);
    requireBounded (pack);

    for (const auto& choice : talvoren::parseChoiceList (value))
        require (choice.first.length() <= talvoren::textLimits::identifier
                 && choice.second.length() <= talvoren::textLimits::name);

    (void) talvoren::propertyAsString (value, "title");
    (void) talvoren::hasJsonProperty (value, "id");

    // The readers of the other records: a count, a range that leaves 0 out, a text kept whole.
    require (talvoren::propertyAsCount (value, "count") >= 0);
    const auto level = talvoren::propertyAsInteger (value, "minimum", 5, 9);
    require (level >= 5 && level <= 9);
    require (within (talvoren::propertyAsNumber (value, "bpm", -1.0, 1.0), -1.0, 1.0));
    require (talvoren::propertyAsWholeString (value, "token", 8).length() <= 8);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    const auto root = talvoren::parseAnswerText (text);

    readEveryWay (root);

    // One level down, as the answer parsers go: "results" elements, the filter lists, "bpm".
    if (auto* object = root.getDynamicObject(); object != nullptr && ! root.isArray())
        for (const auto& property : object->getProperties())
        {
            readEveryWay (property.value);
            if (auto* elements = property.value.getArray())
                for (const auto& element : *elements)
                    readEveryWay (element);
        }

    if (auto* elements = root.getArray())
        for (const auto& element : *elements)
            readEveryWay (element);

    return 0;
}

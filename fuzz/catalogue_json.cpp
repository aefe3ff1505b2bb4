// The catalogue readers on any answer text, parsed as the client parses answers (refused when
// nested too deep): a search answer's elements as samples and as packs, every property as a
// choice list, and the pack invariants the rest of the client relies on.
#include "FuzzTarget.h"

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

void readEveryWay (const juce::var& value)
{
    const auto sample = talvoren::readSampleElement (value);
    require (! sample.isPack);

    const auto pack = talvoren::readPackElement (value);
    require (pack.isPack && pack.packId == pack.id && pack.pack == pack.title && pack.creditCost == 1);

    for (const auto& choice : talvoren::parseChoiceList (value))
        (void) choice.first.length();

    (void) talvoren::propertyAsString (value, "title");
    (void) talvoren::hasJsonProperty (value, "id");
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

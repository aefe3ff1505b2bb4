#pragma once

#include <juce_core/juce_core.h>

#include "CatalogueRecords.h"

namespace talvoren
{

/** The most bytes an answer body may have: a page of search results is some tens of KiB. */
inline constexpr int maxAnswerBytes = 4 * 1024 * 1024;

/** The deepest arrays and objects of an answer may nest: the records need three levels. JUCE's
    parser recurses once per level, so deeper text could exhaust a thread's stack. */
inline constexpr int maxAnswerNesting = 64;

/** Parses an answer's text as JUCE's JSON parser does, or gives a void value, without parsing,
    when its arrays and objects nest deeper than maxAnswerNesting. */
juce::var parseAnswerText (const juce::String& text);

/** The longest text, in characters, that a record keeps of each service text: room for every
    real catalogue text, and a bound on what one answer can make a row lay out and paint. A longer
    text keeps its start, except where a cut one would name something else (a URL, the token):
    that is refused and reads as empty text. */
namespace textLimits
{
    inline constexpr int key = 16;
    inline constexpr int title = 300;       // titles of sounds, packs and quotes
    inline constexpr int name = 200;        // publisher, slug and a filter choice's title
    inline constexpr int identifier = 100;  // a filter choice's identifier
    inline constexpr int email = 254;
    inline constexpr int version = 64;
    inline constexpr int message = 500;
    inline constexpr int url = 4096;        // longer: refused
    inline constexpr int token = 1024;      // longer: refused
}

/** The ranges of the catalogue's fractional numbers; the whole numbers keep their types' ranges,
    the counts and prices from 0 up (propertyAsCount). */
namespace numberLimits
{
    inline constexpr double maximumTempo = 1000.0;       // beats per minute
    inline constexpr double maximumDuration = 86400.0;   // seconds: one day
}

/** The readers that turn the service's JSON answers into records. Every field is read the same
    way whatever the JSON type, so a missing key reads as 0, false or empty text; texts keep to
    textLimits, and numbers are finite and within their fields' ranges. */

/** The property's text; empty when `value` is not an object (arrays included) or lacks it. */
juce::String propertyAsString (const juce::var& value, const juce::Identifier& name);

/** The property's text, cut to its first `maxCharacters` characters. */
juce::String propertyAsString (const juce::var& value, const juce::Identifier& name, int maxCharacters);

/** The property's text when it has at most `maxCharacters` characters, else empty text. */
juce::String propertyAsWholeString (const juce::var& value, const juce::Identifier& name, int maxCharacters);

/** The property as a whole number within [lowest, highest]. Integers are taken exactly; every
    other value goes through double, so a fraction keeps its integer part, a number sent as text
    gives the number it holds and true gives 1. A number beyond the range gives the nearer end; a
    value that is not a finite number (infinity, NaN, text without a number, a missing key) gives
    0, or the nearer end when 0 is outside the range. */
juce::int64 propertyAsInteger (const juce::var& value, const juce::Identifier& name,
                               juce::int64 lowest, juce::int64 highest);

/** A count or a price: propertyAsInteger within 0 and the largest int. */
int propertyAsCount (const juce::var& value, const juce::Identifier& name);

/** The property through double within [lowest, highest], as propertyAsInteger without the cut
    to a whole number. */
double propertyAsNumber (const juce::var& value, const juce::Identifier& name, double lowest, double highest);

/** The property's value; void when `value` is not an object (arrays included) or lacks it. */
juce::var propertyOf (const juce::var& value, const juce::Identifier& name);

/** True for a JSON object, false for arrays and every other value. */
bool isJsonObject (const juce::var& value);

/** True when `value` is an object that has the property, whatever its value (null included). */
bool hasJsonProperty (const juce::var& value, const juce::Identifier& name);

/** Object elements of an array as (id, title) choices in answer order; other elements are
    skipped, and a value that is not an array gives an empty list. */
FilterChoiceList parseChoiceList (const juce::var& value);

/** One element of a sample search's "results" array. */
Sound readSampleElement (const juce::var& element);

/** One element of a pack search's "results" array: isPack set, packId and pack mirror id and title. */
Sound readPackElement (const juce::var& element);

} // namespace talvoren

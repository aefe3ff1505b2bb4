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

/** The readers that turn the service's JSON answers into records. Every field goes through one
    juce::var conversion whatever the JSON type, so a missing key reads as 0, false or empty text. */

/** The property's text; empty when `value` is not an object (arrays included) or lacks it. */
juce::String propertyAsString (const juce::var& value, const juce::Identifier& name);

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

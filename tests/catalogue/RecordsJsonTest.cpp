/*
 * Checks how the catalogue's JSON readers turn answers from the service into records:
 * readSampleElement and readPackElement each build a Sound from one parsed object, parseChoiceList
 * turns an array into id and title pairs, and propertyAsString reads one property as text. Each
 * test parses its JSON text, calls a reader and compares the fields with expected values. Many
 * tests run a table of cases through both element readers, so the two readers are held to the same
 * rules. The cases cover type conversion, defaults for absent keys, bounds on text and URLs,
 * number ranges and peaks that are not finite.
 */
#include <gtest/gtest.h>

#include "catalogue/CatalogueJson.h"

#include <limits>

namespace talvoren
{
namespace
{
// Parses UTF-8 JSON text for a fixture; juce::JSON::parse returns a void var when the text does
// not parse, so the expectation reports a broken fixture by its text instead of letting the test
// compare against nothing.
juce::var json (const char* text)
{
    auto value = juce::JSON::parse (juce::String::fromUTF8 (text));
    EXPECT_FALSE (value.isVoid()) << text;
    return value;
}

TEST (RecordsJson, SampleElementConvertsEachValueWhateverItsType)
{
    // Numbers sent as strings still convert, so "17" reads as 17 and "2" as 2, while every field
    // without a key stays as checked below.
    auto sound = readSampleElement (json (R"({"id": "17", "credit_cost": "2"})"));
    EXPECT_EQ (sound.id, 17);
    EXPECT_EQ (sound.creditCost, 2);

    // A default Sound supplies the title the reader must leave in place when no title key is
    // given.
    Sound defaults;
    EXPECT_EQ (sound.title, defaults.title);
    EXPECT_EQ (sound.bpm, 0.0);
    EXPECT_FALSE (sound.isLoop);
    EXPECT_FALSE (sound.isPack);
    EXPECT_EQ (sound.packId, 0);
    EXPECT_TRUE (sound.previewUrl.isEmpty());
    EXPECT_TRUE (sound.waveform.empty());

    // A sample answer without a price reads as 0, not the record's default of 1.
    EXPECT_EQ (readSampleElement (json (R"({"id": "17"})")).creditCost, 0);
}

TEST (RecordsJson, SampleElementReadsEveryKeyIntoItsField)
{
    // "slug" and "sample_count" are not sample keys, so the sample reader ignores them:
    // sampleCount stays 0 and isPack stays false.
    auto sound = readSampleElement (json (R"({
        "id": 1196, "title": "Warm Bass Loop", "pack": "Paper Echoes", "publisher": "Ixa",
        "key": "D Minor", "bpm": 120.5, "duration": 8.25, "is_loop": true, "owned": true,
        "credit_cost": 3, "preview_url": "http://127.0.0.1:9/p/1196.mp3?sig=a b",
        "artwork_url": "http://127.0.0.1:9/a.jpg", "download_url": "http://127.0.0.1:9/d/1196/",
        "pack_id": 12, "pack_slug": "paper-echoes", "waveform": [0.5, 1],
        "slug": "ignored", "sample_count": 9})"));

    EXPECT_EQ (sound.id, 1196);
    EXPECT_EQ (sound.title, "Warm Bass Loop");
    EXPECT_EQ (sound.pack, "Paper Echoes");
    EXPECT_EQ (sound.publisher, "Ixa");
    EXPECT_EQ (sound.key, "D Minor");
    EXPECT_DOUBLE_EQ (sound.bpm, 120.5);
    EXPECT_DOUBLE_EQ (sound.duration, 8.25);
    EXPECT_TRUE (sound.isLoop);
    EXPECT_TRUE (sound.owned);
    EXPECT_EQ (sound.creditCost, 3);
    // toString (false) drops the query, so the path is compared alone, and the sig parameter must
    // come back with its space as "a b".
    EXPECT_EQ (sound.previewUrl.toString (false), "http://127.0.0.1:9/p/1196.mp3");
    EXPECT_EQ (sound.previewUrl.getParameterValues()[0], "a b");
    EXPECT_EQ (sound.artworkUrl.toString (true), "http://127.0.0.1:9/a.jpg");
    EXPECT_EQ (sound.downloadUrl.toString (true), "http://127.0.0.1:9/d/1196/");
    EXPECT_EQ (sound.packId, 12);
    EXPECT_EQ (sound.packSlug, "paper-echoes");
    EXPECT_EQ (sound.waveform, (std::vector<float> { 0.5f, 1.0f }));
    EXPECT_FALSE (sound.isPack);
    EXPECT_EQ (sound.sampleCount, 0);
}

TEST (RecordsJson, PackElementMirrorsItsIdentityAndIgnoresSampleKeys)
{
    // The pack reader copies its own id into packId, its title into pack and its slug into
    // packSlug. It ignores the sample keys, so pack_id 77, "Other" and credit_cost 9 have no
    // effect.
    auto pack = readPackElement (json (R"({
        "id": 5, "title": "Drums", "slug": "drums", "sample_count": 40, "owned_sample_count": 3,
        "publisher": "Talvoren", "owned": true, "key": "C Major", "bpm": 128, "duration": 4,
        "is_loop": true, "credit_cost": 9, "download_url": "http://127.0.0.1:9/x", "pack_id": 77,
        "pack": "Other", "pack_slug": "other"})"));

    EXPECT_EQ (pack.id, 5);
    EXPECT_EQ (pack.packId, 5);
    EXPECT_EQ (pack.title, "Drums");
    EXPECT_EQ (pack.pack, "Drums");
    EXPECT_EQ (pack.packSlug, "drums");
    EXPECT_EQ (pack.publisher, "Talvoren");
    EXPECT_EQ (pack.sampleCount, 40);
    EXPECT_EQ (pack.ownedSampleCount, 3);
    EXPECT_TRUE (pack.isPack);
    EXPECT_TRUE (pack.owned);
    // A pack with credit_cost 9 still holds the record's default price of 1, because the pack
    // reader never reads the price.
    EXPECT_EQ (pack.creditCost, 1);
    EXPECT_TRUE (pack.key.isEmpty());
    EXPECT_EQ (pack.bpm, 0.0);
    EXPECT_EQ (pack.duration, 0.0);
    EXPECT_FALSE (pack.isLoop);
    EXPECT_TRUE (pack.downloadUrl.isEmpty());
}

// The JSON text of one element and the peaks that both readers must return for it.
struct WaveformCase
{
    const char* element;
    std::vector<float> expected;
};

TEST (RecordsJson, WaveformConvertsEveryElementAndNeedsAnArray)
{
    // Each array element converts on its own: a numeric string parses, true reads as 1, and null
    // or a non-numeric string reads as 0. A waveform that is not an array gives no peaks, even a
    // string of numbers or an object with index keys.
    const WaveformCase cases[] = {
        { R"({"waveform": [0.5, "0.25", true, "x"]})", { 0.5f, 0.25f, 1.0f, 0.0f } },
        { R"({"waveform": [null, 2, -0.5]})", { 0.0f, 2.0f, -0.5f } },
        { R"({"waveform": "0.5, 0.25"})", {} },
        { R"({"waveform": {"0": 1}})", {} },
        { R"({"waveform": null})", {} },
        { R"({})", {} },
    };

    for (const auto& c : cases)
    {
        // Streaming the element text after the expectation names the failing case in the message.
        EXPECT_EQ (readSampleElement (json (c.element)).waveform, c.expected) << c.element;
        EXPECT_EQ (readPackElement (json (c.element)).waveform, c.expected) << c.element;
    }
}

// A peak that is not finite, or that float cannot hold, has no bar height: it is left out.
TEST (RecordsJson, WaveformDropsPeaksThatAreNotFinite)
{
    // 1e400 lies beyond double, and 1e39 and -1e39 lie beyond float's largest value of about
    // 3.4e38, so all three are dropped; 3e38 fits in a float and is kept.
    const WaveformCase cases[] = {
        { R"({"waveform": [0.5, 1e400, -1e400, "nan", "inf", 1]})", { 0.5f, 1.0f } },
        { R"({"waveform": [1e39, 0.25, -1e39, 3e38]})", { 0.25f, 3e38f } },
        { R"({"waveform": ["-inf"]})", {} },
    };

    for (const auto& c : cases)
    {
        // The trace adds the element text to every failure in this pass of the loop.
        SCOPED_TRACE (c.element);
        EXPECT_EQ (readSampleElement (json (c.element)).waveform, c.expected);
        EXPECT_EQ (readPackElement (json (c.element)).waveform, c.expected);
    }
}

// Builds a test text by repeating one UTF-8 piece `times` times.
juce::String repeated (const char* text, int times)
{
    return juce::String::repeatedString (juce::String::fromUTF8 (text), times);
}

/** An element whose every text field holds `text`. */
juce::var elementWithEveryText (const juce::String& text)
{
    // The object is released into the var, which then holds it by reference count.
    auto object = std::make_unique<juce::DynamicObject>();
    // Every text key gets the same text, so each field can be checked against its own bound.
    for (const auto* key : { "title", "pack", "publisher", "key", "pack_slug", "slug" })
        object->setProperty (key, text);
    return juce::var (object.release());
}

// Every text of a record keeps at most its bound of characters: a long key, title or name from
// the service cannot make a row slow to lay out or paint.
TEST (RecordsJson, TextsKeepTheirBoundsOfCharacters)
{
    struct Case
    {
        const char* name;
        juce::String text;
    };

    // The texts are 40000 ASCII characters, then 5000 characters of four UTF-8 bytes each, which
    // shows that the bounds count characters and not bytes, then one character over the title
    // bound, which the case name treats as the largest bound.
    const Case cases[] = {
        { "letters", repeated ("F#", 20000) },
        { "four bytes each", repeated ("\xf0\x9d\x84\x9e", 5000) },   // U+1D11E, a G clef
        { "just over every bound", repeated ("x", textLimits::title + 1) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto element = elementWithEveryText (c.text);
        // Gives the first `length` characters of the case text, which is the part a field with
        // that bound must keep.
        const auto start = [&c] (int length) { return c.text.substring (0, length); };

        const auto sound = readSampleElement (element);
        // The key has its own bound, title and pack share the title bound, and publisher and
        // packSlug share the name bound.
        EXPECT_EQ (sound.key, start (textLimits::key));
        EXPECT_EQ (sound.title, start (textLimits::title));
        EXPECT_EQ (sound.pack, start (textLimits::title));
        EXPECT_EQ (sound.publisher, start (textLimits::name));
        EXPECT_EQ (sound.packSlug, start (textLimits::name));

        const auto pack = readPackElement (element);
        EXPECT_EQ (pack.title, start (textLimits::title));
        EXPECT_EQ (pack.pack, start (textLimits::title));
        EXPECT_EQ (pack.publisher, start (textLimits::name));
        EXPECT_EQ (pack.packSlug, start (textLimits::name));

        auto choice = std::make_unique<juce::DynamicObject>();
        choice->setProperty ("id", c.text);
        choice->setProperty ("title", c.text);
        // A choice's id is cut to the identifier bound and its title to the name bound.
        const auto choices = parseChoiceList (juce::Array<juce::var> { juce::var (choice.release()) });
        ASSERT_EQ (choices.size(), 1u);
        EXPECT_EQ (choices[0].first, start (textLimits::identifier));
        EXPECT_EQ (choices[0].second, start (textLimits::name));
    }

    // Texts within their bounds are kept whole; 17 characters of a key lose the last.
    const auto sound = readSampleElement (json (R"json({"key": "C# minor (Dorian)", "title": "Warm Bass"})json"));
    // "C# minor (Dorian)" has 17 characters, so the 16-character key bound drops only the closing
    // parenthesis, while "Bbmaj" has 5 and stays whole.
    EXPECT_EQ (sound.key, "C# minor (Dorian");
    EXPECT_EQ (readSampleElement (json (R"({"key": "Bbmaj"})")).key, "Bbmaj");
    EXPECT_EQ (sound.title, "Warm Bass");
}

// A cut URL would name another resource, so a URL over its bound is not kept at all.
TEST (RecordsJson, UrlsOverTheirBoundAreRefused)
{
    const auto longest = "http://127.0.0.1:9/" + repeated ("a", textLimits::url - 19);
    ASSERT_EQ (longest.length(), textLimits::url);

    // The URL at the bound must be kept whole, and the one a character longer must leave an empty
    // URL, not a cut one.
    for (const auto& [text, kept] : { std::pair { longest, true }, std::pair { longest + "a", false } })
    {
        SCOPED_TRACE (text.length());
        auto object = std::make_unique<juce::DynamicObject>();
        for (const auto* key : { "preview_url", "artwork_url", "download_url" })
            object->setProperty (key, text);
        const juce::var element (object.release());

        const auto sound = readSampleElement (element);
        // The pack's download URL is not compared, because the pack reader ignores download_url.
        const auto pack = readPackElement (element);

        // Compared as a flag: a failure would print 4 KiB of text.
        for (const auto* url : { &sound.previewUrl, &sound.artworkUrl, &sound.downloadUrl, &pack.previewUrl, &pack.artworkUrl })
            EXPECT_TRUE (url->toString (true) == (kept ? text : juce::String()));
    }
}

// The ends of the ranges that the clamping cases below expect.
constexpr auto int64Max = std::numeric_limits<juce::int64>::max();
constexpr auto int64Min = std::numeric_limits<juce::int64>::min();
constexpr auto intMax = std::numeric_limits<int>::max();

// Numbers from the service are read through double and kept finite and within their fields'
// ranges: identifiers the int64 range, counts and prices 0 to the largest int, the tempo 0 to
// 1000 and the duration 0 to a day. Values that are no finite number read as 0.
TEST (RecordsJson, HostileNumbersStayWithinTheirFieldsRanges)
{
    struct Case
    {
        const char* element;
        juce::int64 id;
        int creditCost;
        double bpm;
        double duration;
        juce::int64 packId;
        int sampleCount;
    };

    // Row 1 clamps large values to the top of each range, so bpm 1e20 becomes 1000 and duration
    // 1e300 becomes 86400. Row 2 clamps negative values: ids go to int64Min and the rest to 0.
    // Rows 3 and 4 give 0 for infinities and for strings that are no finite number. Row 5 shows
    // that 2147483648 clamps to intMax. Row 6 expects 9007199254740993 back exactly, a value
    // double cannot hold, and 40.9 read as 40.
    const Case cases[] = {
        { R"({"id": 1e30, "credit_cost": 1e20, "bpm": 1e20, "duration": 1e300, "pack_id": 1e20, "sample_count": 1e20})",
          int64Max, intMax, 1000.0, 86400.0, int64Max, intMax },
        { R"({"id": -1e30, "credit_cost": -1e20, "bpm": -120, "duration": -1, "pack_id": -1e20, "sample_count": -3})",
          int64Min, 0, 0.0, 0.0, int64Min, 0 },
        { R"({"id": 1e400, "credit_cost": -1e400, "bpm": 1e400, "duration": -1e400, "pack_id": 1e400, "sample_count": 1e400})",
          0, 0, 0.0, 0.0, 0, 0 },
        { R"({"id": "nan", "credit_cost": "inf", "bpm": "nan", "duration": "-inf", "pack_id": "1e999", "sample_count": "nan"})",
          0, 0, 0.0, 0.0, 0, 0 },
        { R"({"id": 9223372036854775807, "credit_cost": 2147483648, "bpm": 999.5, "duration": 86400, "pack_id": -9223372036854775807, "sample_count": 2147483647})",
          int64Max, intMax, 999.5, 86400.0, -int64Max, intMax },
        { R"({"id": 9007199254740993, "credit_cost": "12", "bpm": "128", "duration": 2.5, "pack_id": 1.9e18, "sample_count": 40.9})",
          9007199254740993, 12, 128.0, 2.5, 1900000000000000000, 40 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.element);
        const auto sound = readSampleElement (json (c.element));
        EXPECT_EQ (sound.id, c.id);
        EXPECT_EQ (sound.creditCost, c.creditCost);
        EXPECT_EQ (sound.bpm, c.bpm);
        EXPECT_EQ (sound.duration, c.duration);
        EXPECT_EQ (sound.packId, c.packId);

        const auto pack = readPackElement (json (c.element));
        EXPECT_EQ (pack.id, c.id);
        // The pack record mirrors id into packId, and ownedSampleCount stays 0 because no element
        // has that key.
        EXPECT_EQ (pack.packId, c.id);
        EXPECT_EQ (pack.sampleCount, c.sampleCount);
        EXPECT_EQ (pack.ownedSampleCount, 0);
    }
}

TEST (RecordsJson, EmptyOrNullUrlGivesAnEmptyUrl)
{
    // An empty string, a null and an absent key all give an empty URL in both readers.
    for (auto* element : { R"({"preview_url": ""})", R"({"preview_url": null})", R"({})" })
    {
        EXPECT_TRUE (readSampleElement (json (element)).previewUrl.isEmpty()) << element;
        EXPECT_TRUE (readPackElement (json (element)).previewUrl.isEmpty()) << element;
    }
}

TEST (RecordsJson, ConversionsFollowTheValueNotItsType)
{
    auto sound = readSampleElement (json (R"({
        "id": 3.9, "title": 42, "bpm": "98.5", "is_loop": 1, "owned": "true", "credit_cost": 2.7,
        "pack_id": "1234"})"));

    // The fraction is dropped, not rounded, so 3.9 reads as 3 and 2.7 as 2.
    EXPECT_EQ (sound.id, 3);
    EXPECT_EQ (sound.title, "42");
    EXPECT_DOUBLE_EQ (sound.bpm, 98.5);
    EXPECT_TRUE (sound.isLoop);
    EXPECT_TRUE (sound.owned);
    EXPECT_EQ (sound.creditCost, 2);
    EXPECT_EQ (sound.packId, 1234);
}

struct ChoiceCase
{
    const char* value;
    FilterChoiceList expected;
};

TEST (RecordsJson, ChoiceListKeepsObjectElementsOnly)
{
    // Only object elements become pairs, and a missing id or title gives empty text for that side.
    // A numeric id turns into text, so 3 becomes "3". A root that is not an array gives an empty
    // list.
    const ChoiceCase cases[] = {
        { R"([{"id": 3}, "rock", {"title": "Pop"}])", { { "3", "" }, { "", "Pop" } } },
        { R"([{"id": "loop", "title": "Loops"}, 7, null, [1], {"id": "x", "title": "X"}])",
          { { "loop", "Loops" }, { "x", "X" } } },
        { R"({"id": "loop", "title": "Loops"})", {} },
        { R"("loop")", {} },
        { R"([])", {} },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (parseChoiceList (juce::JSON::fromString (c.value)), c.expected) << c.value;
    }

    // A void var also gives an empty list.
    EXPECT_TRUE (parseChoiceList (juce::var()).empty());
}

TEST (RecordsJson, PropertyAsStringNeedsAnObject)
{
    // A numeric property comes back as text. A missing key, an array root, a plain string or a
    // void var all give an empty string.
    EXPECT_EQ (propertyAsString (json (R"({"name": "Kick", "n": 12})"), "name"), "Kick");
    EXPECT_EQ (propertyAsString (json (R"({"n": 12})"), "n"), "12");
    EXPECT_EQ (propertyAsString (json (R"({"n": 12})"), "name"), "");
    EXPECT_EQ (propertyAsString (json (R"([{"name": "Kick"}])"), "name"), "");
    EXPECT_EQ (propertyAsString (juce::var ("name"), "name"), "");
    EXPECT_EQ (propertyAsString (juce::var(), "name"), "");
}

} // namespace
} // namespace talvoren

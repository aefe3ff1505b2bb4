#include <gtest/gtest.h>

#include "catalogue/CatalogueJson.h"

namespace talvoren
{
namespace
{
juce::var json (const char* text)
{
    auto value = juce::JSON::parse (juce::String::fromUTF8 (text));
    EXPECT_FALSE (value.isVoid()) << text;
    return value;
}

TEST (RecordsJson, SampleElementConvertsEachValueWhateverItsType)
{
    auto sound = readSampleElement (json (R"({"id": "17", "credit_cost": "2"})"));
    EXPECT_EQ (sound.id, 17);
    EXPECT_EQ (sound.creditCost, 2);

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
    EXPECT_EQ (pack.creditCost, 1);
    EXPECT_TRUE (pack.key.isEmpty());
    EXPECT_EQ (pack.bpm, 0.0);
    EXPECT_EQ (pack.duration, 0.0);
    EXPECT_FALSE (pack.isLoop);
    EXPECT_TRUE (pack.downloadUrl.isEmpty());
}

struct WaveformCase
{
    const char* element;
    std::vector<float> expected;
};

TEST (RecordsJson, WaveformConvertsEveryElementAndNeedsAnArray)
{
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
        EXPECT_EQ (readSampleElement (json (c.element)).waveform, c.expected) << c.element;
        EXPECT_EQ (readPackElement (json (c.element)).waveform, c.expected) << c.element;
    }
}

TEST (RecordsJson, EmptyOrNullUrlGivesAnEmptyUrl)
{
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

    EXPECT_TRUE (parseChoiceList (juce::var()).empty());
}

TEST (RecordsJson, PropertyAsStringNeedsAnObject)
{
    EXPECT_EQ (propertyAsString (json (R"({"name": "Kick", "n": 12})"), "name"), "Kick");
    EXPECT_EQ (propertyAsString (json (R"({"n": 12})"), "n"), "12");
    EXPECT_EQ (propertyAsString (json (R"({"n": 12})"), "name"), "");
    EXPECT_EQ (propertyAsString (json (R"([{"name": "Kick"}])"), "name"), "");
    EXPECT_EQ (propertyAsString (juce::var ("name"), "name"), "");
    EXPECT_EQ (propertyAsString (juce::var(), "name"), "");
}

} // namespace
} // namespace talvoren

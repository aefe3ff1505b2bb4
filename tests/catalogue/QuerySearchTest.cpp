/*
 * Tests how CatalogueClient builds its search and filter requests and reads the answers, using the
 * fixture's `service`. That service logs each request by path and can be told to answer a path
 * with a set status, body kind and JSON. The cases check three things: the order of query
 * parameters, how status and JSON shape decide `ok`, `count`, `error` and the sounds read, and the
 * one-page cap. Where no fault is set, the tests read the service's own pages and check that
 * sample, pack and filter data agree.
 */
#include <gtest/gtest.h>

#include "catalogue/CatalogueClient.h"
#include "support/ServiceTest.h"

namespace talvoren
{
namespace
{

// Paths that requests are logged and faulted under; `sentQuery` and `setFault` match these texts
// exactly.
const juce::String samplesPath ("/api/v1/samples/search/");
const juce::String packsPath ("/api/v1/packs/search/");
const juce::String filtersPath ("/api/v1/samples/search/filters/");

// Fixture that adds one helper for reading back what the client sent.
class QuerySearch : public testsupport::ServiceTest
{
protected:
    /** The one logged request to `path`: its decoded query as "name=value" texts in order. */
    static juce::StringArray sentQuery (const juce::String& path, juce::String* raw = nullptr)
    {
        auto requests = service->requests (path);
        // A non-fatal check, so a wrong request count fails the case and the empty list returned
        // below also fails the comparison with the expected pairs.
        EXPECT_EQ (requests.size(), 1) << path;
        juce::StringArray pairs;
        if (requests.size() != 1)
            return pairs;
        // The raw query string is copied only when the caller asks for it, because only it shows
        // whether `q` was sent with an `=`.
        if (raw != nullptr)
            *raw = requests[0]["query_string"].toString();
        // Each logged query entry is a [name, value] pair that is already decoded, so "kick &
        // snare" comes back unescaped, and a bare `q` and `q=` both read as "q=".
        for (const auto& pair : *requests[0]["query"].getArray())
            pairs.add (pair[0].toString() + "=" + pair[1].toString());
        return pairs;
    }
};

// A request with every field set. The empty genre between "a" and "b" has no `categories=` entry
// in the expected query, so the client must skip empty genres.
SearchRequest fullRequest()
{
    SearchRequest request;
    request.page = 3;
    request.type = "loop";
    request.bpmMethod = "range";
    request.bpmMinimum = "90";
    request.bpmMaximum = "128";
    request.bpmExact = "100";
    request.keyTonic = "10";
    request.keyQuality = "2";
    request.genres = { "a", "", "b" };
    request.instruments = { "drums" };
    request.labels = { "talvoren", "moss-meridian" };
    request.orderBy = "-created";
    request.packId = "12";
    return request;
}

// One query case: the trace name, the search text, the request, and the pairs expected at the
// samples and the packs path.
struct QueryCase
{
    const char* name;
    juce::String query;
    SearchRequest request;
    juce::StringArray expectedSamples;
    juce::StringArray expectedPacks;
};

TEST_F (QuerySearch, SendsTheParametersInTheirOrder)
{
    // `pack_id` is expected only on the samples path, so this case checks that pack search leaves
    // it out.
    SearchRequest packOnly;
    packOnly.packId = "12";
    SearchRequest genres;
    genres.genres = { "a", "b" };
    genres.type = "oneshot";
    genres.orderBy = "-purchases";

    // The fixed order: q, page, page_size, type, bpm method/min/max/exact, key tonic and quality,
    // one `categories` per genre, one `categories_2` per instrument, one `label` per label, then
    // order_by.
    const juce::StringArray full { "q=kick & snare", "page=3", "page_size=40", "type=loop", "bpm_method=range",
                                   "bpm__min=90", "bpm__max=128", "bpm__exact=100", "key_tonic=10",
                                   "key_quality=2", "categories=a", "categories=b", "categories_2=drums",
                                   "label=talvoren", "label=moss-meridian", "order_by=-created" };
    // Samples get `pack_id` last; packs never send it.
    auto fullSamples = full;
    fullSamples.add ("pack_id=12");

    const QueryCase cases[] = {
        { "empty", {}, {}, { "q=", "page=1", "page_size=40" }, { "q=", "page=1", "page_size=40" } },
        { "pack only", {}, packOnly, { "q=", "page=1", "page_size=40", "pack_id=12" }, { "q=", "page=1", "page_size=40" } },
        { "genres", "bass", genres,
          { "q=bass", "page=1", "page_size=40", "type=oneshot", "categories=a", "categories=b", "order_by=-purchases" },
          { "q=bass", "page=1", "page_size=40", "type=oneshot", "categories=a", "categories=b", "order_by=-purchases" } },
        { "everything", "kick & snare", fullRequest(), fullSamples, full },
    };

    CatalogueClient client { service->baseUrl() };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clears the log, so each path holds exactly the one request `sentQuery` expects.
        ASSERT_TRUE (service->reset());
        client.searchSamples (c.query, c.request);
        client.searchPacks (c.query, c.request);

        juce::String raw;
        EXPECT_EQ (sentQuery (samplesPath, &raw), c.expectedSamples);
        // The decoded pairs cannot tell a bare name from "q=", so an empty query is checked on the
        // raw string.
        if (c.query.isEmpty())
        {
            EXPECT_TRUE (raw.startsWith ("q&")) << raw;   // the empty query is a bare name
        }
        EXPECT_EQ (sentQuery (packsPath), c.expectedPacks);
    }
}

struct AnswerCase
{
    const char* name;
    int status;
    // `nullptr` for `json` means no JSON is given, and an empty var is passed instead.
    const char* body;    // fault body kind
    const char* json;
    bool expectOk;
    int expectedCount;
    std::vector<juce::int64> expectedIds;
    const char* expectedSampleError;
    const char* expectedPackError;
};

TEST_F (QuerySearch, AnswersDecideSuccessAndWhatIsRead)
{
    // Any 2xx status is ok only with an object root whose results are an array. Other statuses
    // still read count and results but are not ok. Only object elements count; text ids and counts
    // are parsed, and counts are clamped to 0..2147483647, so 1e20 gives 2147483647 and -1e20 or
    // "-inf" gives 0. A non-object root gives no error text.
    const AnswerCase cases[] = {
        { "array root", 200, "json", R"([{"id": 1}])", false, 0, {}, "", "" },
        { "results an object", 200, "json", R"({"count": 12, "results": {"id": 1}})", false, 12, {},
          "The catalogue response was incomplete.", "The pack catalogue response was incomplete." },
        { "results missing", 200, "json", R"({"count": 4})", false, 4, {},
          "The catalogue response was incomplete.", "The pack catalogue response was incomplete." },
        { "empty results", 200, "json", R"({"count": 7, "results": []})", true, 7, {}, "", "" },
        { "odd elements", 201, "json", R"({"count": "3", "results": [1, {"id": 2}, null, [3], {"id": "4"}]})",
          true, 3, { 2, 4 }, "", "" },
        { "the largest count", 200, "json", R"({"count": 2147483647, "results": []})", true, 2147483647, {}, "", "" },
        { "a count beyond int", 200, "json", R"({"count": 1e20, "results": []})", true, 2147483647, {}, "", "" },
        { "a negative count", 200, "json", R"({"count": -1e20, "results": []})", true, 0, {}, "", "" },
        { "a count of no number", 200, "json", R"({"count": "-inf", "results": []})", true, 0, {}, "", "" },
        { "404 with results", 404, "json", R"({"count": 1, "results": [{"id": 9}]})", false, 1, { 9 }, "", "" },
        { "300 with results", 300, "json", R"({"count": 1, "results": [{"id": 9}]})", false, 1, { 9 }, "", "" },
        { "500 with HTML", 500, "non-json", nullptr, false, 0, {}, "The server rejected the request.",
          "The server rejected the request." },
        { "200 with null", 200, "null", nullptr, false, 0, {}, "The server returned an invalid response.",
          "The server returned an invalid response." },
    };

    CatalogueClient client { service->baseUrl() };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto json = c.json != nullptr ? juce::JSON::fromString (c.json) : juce::var();
        ASSERT_TRUE (service->clearFaults());
        // Both search paths get the same fault, so samples and packs are checked against one
        // answer.
        ASSERT_TRUE (service->setFault (samplesPath, c.status, c.body, json));
        ASSERT_TRUE (service->setFault (packsPath, c.status, c.body, json));

        for (bool packs : { false, true })
        {
            SCOPED_TRACE (packs ? "packs" : "samples");
            // Empty query and default request, so only the answer differs between runs.
            auto result = packs ? client.searchPacks ({}, {}) : client.searchSamples ({}, {});
            EXPECT_EQ (result.ok, c.expectOk);
            EXPECT_EQ (result.status, c.status);
            EXPECT_EQ (result.count, c.expectedCount);
            // Only the "incomplete" texts differ between samples and packs; the other error texts
            // are shared.
            EXPECT_EQ (result.error, packs ? c.expectedPackError : c.expectedSampleError);

            std::vector<juce::int64> ids;
            for (const auto& sound : result.sounds)
            {
                ids.push_back (sound.id);
                // Every sound is marked as a pack exactly when it came from pack search.
                EXPECT_EQ (sound.isPack, packs);
            }
            EXPECT_EQ (ids, c.expectedIds);
        }
    }
}

// An answer holds at most one page of results: object elements past the page size are not read,
// however many the answer sends.
TEST_F (QuerySearch, KeepsAtMostOnePageOfResults)
{
    struct Case
    {
        const char* name;
        int objects;
        // These are prepended as plain integers, before any object, so they sit inside the first
        // page's span.
        int others;        // non-object elements among the first objects
        size_t expected;
    };

    // With 41 objects after 3 non-objects, 40 are still kept, ids 1 to 40, so the cap counts
    // object elements only.
    const Case cases[] = {
        { "one page", 40, 0, 40 },
        { "one more", 41, 0, 40 },
        { "a flood", 5000, 0, 40 },
        { "others do not count", 41, 3, 40 },
    };

    CatalogueClient client { service->baseUrl() };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Array<juce::var> results;
        for (int i = 0; i < c.others; ++i)
            results.add (juce::var (i));
        for (int i = 1; i <= c.objects; ++i)
        {
            auto element = std::make_unique<juce::DynamicObject>();
            element->setProperty ("id", i);
            // The var takes ownership of the released object.
            results.add (juce::var (element.release()));
        }
        auto answer = std::make_unique<juce::DynamicObject>();
        // `count` is the object total, not the page, so it must survive even when results are cut
        // to 40.
        answer->setProperty ("count", c.objects);
        answer->setProperty ("results", results);
        const juce::var json (answer.release());

        ASSERT_TRUE (service->clearFaults());
        ASSERT_TRUE (service->setFault (samplesPath, 200, "json", json));
        ASSERT_TRUE (service->setFault (packsPath, 200, "json", json));

        for (bool packs : { false, true })
        {
            SCOPED_TRACE (packs ? "packs" : "samples");
            const auto result = packs ? client.searchPacks ({}, {}) : client.searchSamples ({}, {});
            EXPECT_TRUE (result.ok);
            EXPECT_EQ (result.count, c.objects);
            ASSERT_EQ (result.sounds.size(), c.expected);

            // The first page's worth, in answer order.
            for (size_t i = 0; i < result.sounds.size(); ++i)
                EXPECT_EQ (result.sounds[i].id, (juce::int64) i + 1);
        }
    }
}

// Reads the service's real data with no faults set.
TEST_F (QuerySearch, ReadsTheServicesPagesOfSamplesAndPacks)
{
    CatalogueClient client { service->baseUrl() };

    auto samples = client.searchSamples ({}, {});
    ASSERT_TRUE (samples.ok) << samples.error;
    EXPECT_EQ (samples.status, 200);
    EXPECT_GT (samples.count, 40);
    ASSERT_EQ (samples.sounds.size(), 40u);
    for (const auto& sound : samples.sounds)
    {
        EXPECT_FALSE (sound.isPack);
        EXPECT_GT (sound.id, 0);
        EXPECT_GT (sound.packId, 0);
        EXPECT_TRUE (sound.title.isNotEmpty());
        EXPECT_FALSE (sound.previewUrl.isEmpty());
        EXPECT_FALSE (sound.waveform.empty());
    }

    auto packs = client.searchPacks ({}, {});
    ASSERT_TRUE (packs.ok) << packs.error;
    ASSERT_FALSE (packs.sounds.empty());
    const auto& pack = packs.sounds.front();
    EXPECT_TRUE (pack.isPack);
    // A pack refers to itself: its `packId` equals its `id` and its `pack` name equals its
    // `title`.
    EXPECT_EQ (pack.packId, pack.id);
    EXPECT_EQ (pack.pack, pack.title);
    EXPECT_GT (pack.sampleCount, 0);

    // The samples of one pack, found through its identifier.
    SearchRequest inPack;
    // Passing a pack's id as `packId` must give exactly that pack's samples, which the sample
    // count of the pack confirms.
    inPack.packId = juce::String (pack.id);
    auto packSamples = client.searchSamples ({}, inPack);
    ASSERT_TRUE (packSamples.ok) << packSamples.error;
    EXPECT_EQ (packSamples.count, pack.sampleCount);
    for (const auto& sound : packSamples.sounds)
        EXPECT_EQ (sound.packId, pack.id);
}

// One filter case: status and body kind, the JSON, and the expected ok flag, list sizes, bpm range
// and error text.
struct FilterCase
{
    const char* name;
    int status;
    const char* body;
    const char* json;
    bool expectOk;
    size_t expectedTypes;
    size_t expectedGenres;
    int expectedMinimum;
    int expectedMaximum;
    const char* expectedError;
};

TEST_F (QuerySearch, FilterAnswersFillTheVocabulary)
{
    // The bpm range defaults to 40..250 unless `bpm` is an object. An object replaces both ends,
    // so a missing maximum gives 0, "70" is parsed, and 180.9 becomes 180. In the 503 case the
    // list item "b" is not an object and is skipped, so genres hold one entry. A non-2xx status
    // still fills the lists.
    const FilterCase cases[] = {
        { "empty object", 200, "json", "{}", true, 0, 0, 40, 250, "" },
        { "503 with lists", 503, "json", R"({"types": [{"id": "loop", "title": "Loops"}], "genres": [{"id": "a"}, "b"]})",
          false, 1, 1, 40, 250, "" },
        { "bpm minimum only", 200, "json", R"({"bpm": {"minimum": 60}})", true, 0, 0, 60, 0, "" },
        { "bpm as text", 200, "json", R"({"bpm": {"minimum": "70", "maximum": 180.9}})", true, 0, 0, 70, 180, "" },
        { "bpm a number", 200, "json", R"({"bpm": 120})", true, 0, 0, 40, 250, "" },
        { "bpm an array", 200, "json", R"({"bpm": [60, 170]})", true, 0, 0, 40, 250, "" },
        { "array root", 200, "json", R"([{"types": []}])", false, 0, 0, 40, 250, "" },
        { "500 with HTML", 500, "non-json", nullptr, false, 0, 0, 40, 250, "The server rejected the request." },
    };

    CatalogueClient client { service->baseUrl() };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (service->clearFaults());
        ASSERT_TRUE (service->setFault (filtersPath, c.status, c.body,
                                        c.json != nullptr ? juce::JSON::fromString (c.json) : juce::var()));

        auto options = client.fetchFilterOptions();
        EXPECT_EQ (options.ok, c.expectOk);
        EXPECT_EQ (options.status, c.status);
        EXPECT_EQ (options.error, c.expectedError);
        EXPECT_EQ (options.types.size(), c.expectedTypes);
        EXPECT_EQ (options.genres.size(), c.expectedGenres);
        // None of these answers carry the other lists, so each must stay empty rather than gain
        // defaults.
        EXPECT_TRUE (options.keyTonics.empty() && options.keyQualities.empty() && options.instruments.empty()
                     && options.labels.empty() && options.sorts.empty());
        EXPECT_EQ (options.bpmMinimum, c.expectedMinimum);
        EXPECT_EQ (options.bpmMaximum, c.expectedMaximum);
    }
}

TEST_F (QuerySearch, FilterVocabularyOfTheServiceFillsEveryList)
{
    CatalogueClient client { service->baseUrl() };
    auto options = client.fetchFilterOptions();

    ASSERT_TRUE (options.ok) << options.error;
    // The live vocabulary has twelve key tonics. Each other list has at least one entry, and every
    // entry has both an id and a title.
    EXPECT_EQ (options.keyTonics.size(), 12u);
    for (const auto* list : { &options.types, &options.keyQualities, &options.genres, &options.instruments,
                              &options.labels, &options.sorts })
    {
        EXPECT_FALSE (list->empty());
        for (const auto& [id, title] : *list)
            EXPECT_TRUE (id.isNotEmpty() && title.isNotEmpty());
    }
    EXPECT_GT (options.bpmMaximum, options.bpmMinimum);

    auto requests = service->requests (filtersPath);
    ASSERT_EQ (requests.size(), 1);
    EXPECT_EQ (requests[0]["method"].toString(), "GET");
    // Fetching filters is a single GET with no query parameters.
    EXPECT_EQ (requests[0]["query_string"].toString(), "");
}

} // namespace
} // namespace talvoren

/*
 * Builds the catalogue's search and filter URLs and turns their JSON answers into result records.
 * A search runs sampleSearchUrl or packSearchUrl, then runSearch, which reads the shared "count"
 * and "results" fields and picks the sample or pack reader per element by SearchKind.
 * fetchFilterOptions reads one filter answer into choice lists and a tempo range. Every result's
 * ok is decided last, so an answer that stops early keeps ok false while its status and error stay
 * as performRequest left them.
 */
#include "CatalogueClient.h"
#include "CatalogueJson.h"

namespace talvoren
{

namespace
{
constexpr const char* acceptJson = "Accept: application/json\r\n";

enum class SearchKind { samples, packs };

juce::URL withSearchParameters (juce::URL url, const juce::String& query,
                                const SearchRequest& request, SearchKind kind)
{
    // Added in a fixed order; an empty query still goes out, as the bare name "q".
    url = url.withParameter ("q", query)
              .withParameter ("page", juce::String (request.page))
              .withParameter ("page_size", juce::String (searchPageSize));
    addParameterIfNotEmpty (url, "type", request.type);
    addParameterIfNotEmpty (url, "bpm_method", request.bpmMethod);
    addParameterIfNotEmpty (url, "bpm__min", request.bpmMinimum);
    addParameterIfNotEmpty (url, "bpm__max", request.bpmMaximum);
    addParameterIfNotEmpty (url, "bpm__exact", request.bpmExact);
    addParameterIfNotEmpty (url, "key_tonic", request.keyTonic);
    addParameterIfNotEmpty (url, "key_quality", request.keyQuality);
    addListParameter (url, "categories", request.genres);
    addListParameter (url, "categories_2", request.instruments);
    addListParameter (url, "label", request.labels);
    addParameterIfNotEmpty (url, "order_by", request.orderBy);
    // Pack searches never carry pack_id, even when the request holds one.
    if (kind == SearchKind::samples)
        addParameterIfNotEmpty (url, "pack_id", request.packId);
    return url;
}

SearchResult runSearch (const juce::URL& url, const juce::String& authorization, SearchKind kind)
{
    SearchResult result;

    // Each header line ends in CRLF: the Accept line always, then the authorization line only when
    // one is given.
    juce::String headers (acceptJson);
    if (authorization.isNotEmpty())
        headers << authorization << "\r\n";

    auto root = performRequest (url, juce::URL::ParameterHandling::inAddress, headers, result.status, result.error);
    if (! isJsonObject (root))
        return result;

    // Read before "results" is checked, so an answer without a results array still reports its
    // total.
    result.count = propertyAsCount (root, "count");

    auto* elements = propertyOf (root, "results").getArray();
    if (elements == nullptr)
    {
        // This sets error even on a 2xx status, and ok stays false.
        result.error = kind == SearchKind::samples ? "The catalogue response was incomplete."
                                                   : "The pack catalogue response was incomplete.";
        return result;
    }

    // A page holds at most the page size asked for; whatever an answer sends beyond it is not
    // read, so one answer cannot make the window build thousands of rows.
    for (const auto& element : *elements)
    {
        // The cap counts kept rows: elements that are not objects are skipped and do not use it
        // up, so 45 objects give 40 sounds.
        if ((int) result.sounds.size() >= searchPageSize)
            break;

        if (isJsonObject (element))
            result.sounds.push_back (kind == SearchKind::samples ? readSampleElement (element)
                                                                 : readPackElement (element));
    }

    // Only reached with an object root and a results array. A non-2xx answer with that shape still
    // fills sounds and count but keeps ok false.
    result.ok = result.status >= 200 && result.status <= 299;
    return result;
}
} // namespace

juce::URL CatalogueClient::sampleSearchUrl (const juce::String& query, const SearchRequest& request) const
{
    return withSearchParameters (baseUrl.getChildURL ("api/v1/samples/search/"), query, request, SearchKind::samples);
}

juce::URL CatalogueClient::packSearchUrl (const juce::String& query, const SearchRequest& request) const
{
    return withSearchParameters (baseUrl.getChildURL ("api/v1/packs/search/"), query, request, SearchKind::packs);
}

SearchResult CatalogueClient::searchSamples (const juce::String& query, const SearchRequest& request) const
{
    return runSearch (sampleSearchUrl (query, request), authorizationHeader(), SearchKind::samples);
}

SearchResult CatalogueClient::searchPacks (const juce::String& query, const SearchRequest& request) const
{
    return runSearch (packSearchUrl (query, request), authorizationHeader(), SearchKind::packs);
}

FilterOptions CatalogueClient::fetchFilterOptions() const
{
    FilterOptions options;
    // Sent with only the Accept line, no authorization.
    auto root = performRequest (filtersUrl(), juce::URL::ParameterHandling::inAddress, acceptJson,
                                options.status, options.error);
    if (! isJsonObject (root))
        return options;

    // A list that is missing or not an array reads as empty.
    options.types = parseChoiceList (propertyOf (root, "types"));
    options.keyTonics = parseChoiceList (propertyOf (root, "key_tonics"));
    options.keyQualities = parseChoiceList (propertyOf (root, "key_qualities"));
    options.genres = parseChoiceList (propertyOf (root, "genres"));
    options.instruments = parseChoiceList (propertyOf (root, "instruments"));
    options.labels = parseChoiceList (propertyOf (root, "labels"));
    options.sorts = parseChoiceList (propertyOf (root, "sorts"));

    auto bpm = propertyOf (root, "bpm");
    // When "bpm" is missing or not an object, the defaults of 40 and 250 stay.
    if (isJsonObject (bpm))
    {
        // 1000.0 becomes 1000; each end is clamped to 0..1000 on its own, and a fraction is cut to
        // its whole part.
        const auto maximumTempo = (juce::int64) numberLimits::maximumTempo;
        options.bpmMinimum = (int) propertyAsInteger (bpm, "minimum", 0, maximumTempo);
        options.bpmMaximum = (int) propertyAsInteger (bpm, "maximum", 0, maximumTempo);
    }

    options.ok = options.status >= 200 && options.status <= 299;
    return options;
}

} // namespace talvoren

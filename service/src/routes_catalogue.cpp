/*
 * Serves the search filter vocabulary and paged searches of samples and packs. Each search runs
 * through the search module and returns 400 with the offending field when the input is invalid.
 * Otherwise the current page of results is wrapped in a count, next and previous envelope whose
 * links rebuild the request's own query.
 */
#include "routes.h"

#include "search.h"

#include <algorithm>

namespace talvoren::service
{
namespace
{
Json pageLink (const ServiceState& state, const RequestInfo& request, int page)
{
    // The first "page" parameter is replaced where it stands, later ones are dropped, and one is
    // appended if none exists. With "?q=kick&page=2&page=5" and page 3, the link ends in
    // "?q=kick&page=3".
    NameValueList query;
    bool replaced = false;
    for (const auto& [name, value] : request.query)
    {
        if (name == "page")
        {
            if (! replaced)
                query.emplace_back ("page", std::to_string (page));
            replaced = true;
        }
        else
        {
            query.emplace_back (name, value);
        }
    }
    if (! replaced)
        query.emplace_back ("page", std::to_string (page));
    return state.urls.origin + request.path + "?" + buildQuery (query);
}

Json pageJson (const ServiceState& state, const RequestInfo& request, const SearchOutcome& outcome, Json results)
{
    // The page count rounds up: 45 results at 20 per page make 3 pages, so "next" appears only on
    // pages 1 and 2.
    int pages = (outcome.count + outcome.pageSize - 1) / outcome.pageSize;
    // From a page past the end, "previous" links to the last page, or to page 1 when there are no
    // results, so page 7 of 3 points to page 3.
    return { { "count", outcome.count },
             { "next", outcome.page < pages ? pageLink (state, request, outcome.page + 1) : Json (nullptr) },
             { "previous", outcome.page > 1 ? pageLink (state, request, std::min (outcome.page - 1, std::max (pages, 1))) : Json (nullptr) },
             { "page", outcome.page },
             { "page_size", outcome.pageSize },
             { "results", std::move (results) } };
}

Answer fieldError (const SearchOutcome& outcome)
{
    // The error body maps the field name to a list holding one message, as {"<field>":
    // ["<message>"]}.
    return jsonAnswer (400, Json { { outcome.errorField, Json::array ({ outcome.errorMessage }) } });
}
} // namespace

void addCatalogueRoutes (Router& router, ServiceState& state)
{
    router.get ("/api/v1/samples/search/filters/",
                [&state] (const RequestInfo&) { return jsonAnswer (200, filtersJson (state.catalogue.vocabulary)); });

    // Searches need no sign-in; a valid token only fills in the "owned" flags, and an unknown
    // one is treated as no sign-in.
    router.get ("/api/v1/samples/search/", [&state] (const RequestInfo& request) {
        auto outcome = searchSamples (state.catalogue, request.query);
        if (! outcome.valid)
            return fieldError (outcome);
        // The account is looked up only after validation. Without a valid token, sampleJson gets a
        // null account.
        auto account = state.accounts.findByToken (request.token());
        Json results = Json::array();
        for (auto index : outcome.items)
            results.push_back (sampleJson (state.catalogue, state.catalogue.samples[index], state.urls,
                                           account ? &*account : nullptr));
        return jsonAnswer (200, pageJson (state, request, outcome, std::move (results)));
    });

    router.get ("/api/v1/packs/search/", [&state] (const RequestInfo& request) {
        auto outcome = searchPacks (state.catalogue, request.query);
        if (! outcome.valid)
            return fieldError (outcome);
        auto account = state.accounts.findByToken (request.token());
        Json results = Json::array();
        for (auto index : outcome.items)
            results.push_back (packJson (state.catalogue, state.catalogue.packs[index], state.urls,
                                         account ? &*account : nullptr));
        return jsonAnswer (200, pageJson (state, request, outcome, std::move (results)));
    });
}
} // namespace talvoren::service

#pragma once

#include "catalogue.h"
#include "text_util.h"

#include <string>
#include <vector>

namespace talvoren::service
{
// The outcome of one search request: either a field error (answered with status 400) or one
// page of matches with the total count over all pages.
struct SearchOutcome
{
    bool valid = true;
    std::string errorField;
    std::string errorMessage;

    int count = 0;
    int page = 1;
    int pageSize = 40;
    std::vector<std::size_t> items;  // indexes into the catalogue's samples or packs
};

constexpr int defaultPageSize = 40;
constexpr int largestPageSize = 100;

// Sample search. Parameters: q, page, page_size, type, bpm_method, bpm__min, bpm__max,
// bpm__exact, key_tonic, key_quality, categories (repeated), categories_2 (repeated),
// label (repeated), order_by, pack_id.
SearchOutcome searchSamples (const Catalogue& catalogue, const NameValueList& query);

// Pack search. Parameters: q, page, page_size, categories, categories_2, label, order_by; the
// sample-only filters do not apply to packs and are ignored.
SearchOutcome searchPacks (const Catalogue& catalogue, const NameValueList& query);
} // namespace talvoren::service

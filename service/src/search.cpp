/*
 * Parses a search query into filters and returns one sorted page of matching sample or pack
 * indexes. A Parser records only the first field error in the SearchOutcome while every parameter
 * is still read, so the error reported comes from whichever check runs first. Once the query is
 * valid, each search scans its records linearly and collects the matching indexes. finish then
 * stable-sorts them with the comparator from orderFromQuery and slices out the requested page.
 */
#include "search.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace talvoren::service
{
namespace
{
// Empty values count as absent, so "q=" or "page=" behaves like leaving the parameter out; when a
// parameter repeats, the first non-empty value wins.
std::optional<std::string> firstValue (const NameValueList& query, const std::string& name)
{
    for (const auto& [key, value] : query)
        if (key == name && ! value.empty())
            return value;
    return std::nullopt;
}

// Gathers every non-empty value of a repeated parameter, in query order.
std::vector<std::string> allValues (const NameValueList& query, const std::string& name)
{
    std::vector<std::string> values;
    for (const auto& [key, value] : query)
        if (key == name && ! value.empty())
            values.push_back (value);
    return values;
}

// Index of the choice with this identifier, or npos.
std::size_t choiceIndex (const std::vector<Choice>& choices, const std::string& id)
{
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].id == id)
            return i;
    return std::string::npos;
}

std::string invalidChoice (const std::string& value)
{
    return "Select a valid choice. " + value + " is not one of the available choices.";
}

// A tempo bound; a plain flag and value rather than std::optional, which GCC's flow analysis
// misreads at -O2.
struct Bound
{
    bool set = false;
    double value = 0.0;
};

struct Parser
{
    const NameValueList& query;
    SearchOutcome& outcome;

    // Only the first failure is kept; later calls change nothing but still return false. With
    // page=0&type=x the error is on page, because paging runs first.
    bool fail (const std::string& field, const std::string& message)
    {
        if (outcome.valid)
        {
            outcome.valid = false;
            outcome.errorField = field;
            outcome.errorMessage = message;
        }
        return false;
    }

    // Identifiers of a repeated choice filter as indexes; false after a field error.
    bool choices (const std::string& name, const std::vector<Choice>& vocabulary, std::vector<std::size_t>& out)
    {
        // Stops at the first unknown identifier and leaves the identifiers before it in out;
        // identifiers must match exactly.
        for (const auto& value : allValues (query, name))
        {
            auto index = choiceIndex (vocabulary, value);
            if (index == std::string::npos)
                return fail (name, invalidChoice (value));
            out.push_back (index);
        }
        return true;
    }

    bool number (const std::string& name, Bound& out)
    {
        // Only the first value is read, and set becomes true only after that value parses.
        if (auto text = firstValue (query, name))
        {
            if (! parseDouble (*text, out.value))
                return fail (name, "A valid number is required.");
            out.set = true;
        }
        return true;
    }

    bool paging()
    {
        long long value = 0;
        if (auto text = firstValue (query, "page"))
        {
            if (! parseInt (*text, value) || value < 1)
                return fail ("page", "Invalid page.");
            // Large pages are clamped to 1,000,000 so the cast to int cannot overflow;
            // page=5000000 becomes 1000000.
            outcome.page = static_cast<int> (std::min<long long> (value, 1000000));
        }
        if (auto text = firstValue (query, "page_size"))
        {
            // page_size must lie in 1..100 (largestPageSize); when it is absent, the SearchOutcome
            // default of 40 stays.
            if (! parseInt (*text, value) || value < 1 || value > largestPageSize)
                return fail ("page_size", "Ensure this value is between 1 and " + std::to_string (largestPageSize) + ".");
            outcome.pageSize = static_cast<int> (value);
        }
        return true;
    }
};

using Comparator = std::function<bool (std::size_t, std::size_t)>;

struct SortKeys
{
    // Accessors from a record index to each sortable value, so one comparator builder serves both
    // samples and packs.
    std::function<int (std::size_t)> purchases;
    std::function<int (std::size_t)> created;
    std::function<std::string (std::size_t)> title;
    std::function<double (std::size_t)> bpm;
    std::function<double (std::size_t)> duration;
    std::function<std::int64_t (std::size_t)> id;
};

// Builds the ordering for "field" or "-field"; items without a tempo sort last either way.
std::optional<Comparator> makeOrder (const std::string& orderBy, const SortKeys& keys)
{
    // A leading '-' flips the direction, so "-title" gives field title, descending. A bare "-" or
    // an unknown field yields nullopt.
    bool descending = ! orderBy.empty() && orderBy[0] == '-';
    std::string field = descending ? orderBy.substr (1) : orderBy;
    auto byId = [keys] (std::size_t a, std::size_t b) { return keys.id (a) < keys.id (b); };

    // Wraps a key accessor in a comparator. Equal keys fall back to ascending id in either
    // direction, so the order is total and repeatable.
    auto directed = [descending, byId] (auto keyOf) -> Comparator {
        return [descending, byId, keyOf] (std::size_t a, std::size_t b) {
            auto ka = keyOf (a);
            auto kb = keyOf (b);
            if (ka == kb)
                return byId (a, b);
            return descending ? kb < ka : ka < kb;
        };
    };

    if (field == "purchases")
        return directed (keys.purchases);
    if (field == "created")
        return directed (keys.created);
    if (field == "title")
        return directed ([keys] (std::size_t i) { return toLower (keys.title (i)); });
    if (field == "duration")
        return directed (keys.duration);
    if (field == "bpm")
    {
        return Comparator ([descending, byId, keys] (std::size_t a, std::size_t b) {
            double ka = keys.bpm (a);
            double kb = keys.bpm (b);
            // A tempo of zero or below means none. When exactly one side has none, a sorts first
            // only if b has none: a=120, b=0 gives true and a=0, b=120 gives false, whatever the
            // direction.
            bool noneA = ka <= 0.0;
            bool noneB = kb <= 0.0;
            if (noneA != noneB)
                return noneB;
            if (ka == kb)
                return byId (a, b);
            return descending ? kb < ka : ka < kb;
        });
    }
    return std::nullopt;
}

// The "order_by" ordering (most purchased first by default) of samples or packs; an unknown field
// is a field error. Duration is the one key the two kinds of record name differently.
template <typename Records, typename DurationOf>
std::optional<Comparator> orderFromQuery (Parser& parse, const Records& records, DurationOf durationOf)
{
    // The lambdas hold records by reference, so the comparator is usable only while the catalogue
    // lives, which covers the finish call.
    SortKeys keys { [&records] (std::size_t i) { return records[i].purchases; },
                    [&records] (std::size_t i) { return records[i].createdDay; },
                    [&records] (std::size_t i) { return records[i].title; },
                    [&records] (std::size_t i) { return records[i].bpm; },
                    durationOf,
                    [&records] (std::size_t i) { return records[i].id; } };
    auto orderBy = firstValue (parse.query, "order_by").value_or ("-purchases");
    auto order = makeOrder (orderBy, keys);
    // The nullopt is still returned; callers check outcome.valid before using it.
    if (! order)
        parse.fail ("order_by", invalidChoice (orderBy));
    return order;
}

bool matchesWords (const std::vector<std::string>& words, const std::string& haystack)
{
    // Every word must occur somewhere as a case-insensitive substring, in any order, so "kick 808"
    // matches "808 Kick Loop"; an empty word list matches everything.
    auto lowered = toLower (haystack);
    for (const auto& word : words)
        if (lowered.find (toLower (word)) == std::string::npos)
            return false;
    return true;
}

template <typename T>
bool anyOf (const std::vector<T>& wanted, const T& value)
{
    // An empty wanted list means no filter and accepts any value.
    return wanted.empty() || std::find (wanted.begin(), wanted.end(), value) != wanted.end();
}

void finish (SearchOutcome& outcome, std::vector<std::size_t> matches, const std::optional<Comparator>& order)
{
    // finish is reached only with a valid outcome, where order is set. count is the total before
    // paging. Page 3 of size 40 takes items 80 up to 119, and a page past the end leaves items
    // empty while count stays.
    std::stable_sort (matches.begin(), matches.end(), *order);
    outcome.count = static_cast<int> (matches.size());
    auto first = static_cast<std::size_t> (outcome.page - 1) * static_cast<std::size_t> (outcome.pageSize);
    if (first < matches.size())
    {
        auto last = std::min (matches.size(), first + static_cast<std::size_t> (outcome.pageSize));
        outcome.items.assign (matches.begin() + static_cast<std::ptrdiff_t> (first),
                              matches.begin() + static_cast<std::ptrdiff_t> (last));
    }
}
} // namespace

SearchOutcome searchSamples (const Catalogue& catalogue, const NameValueList& query)
{
    SearchOutcome outcome;
    Parser parse { query, outcome };
    const auto& vocabulary = catalogue.vocabulary;
    const auto& samples = catalogue.samples;

    auto words = splitWords (firstValue (query, "q").value_or (""));
    std::vector<std::size_t> genres, instruments, labels;
    Bound bpmMin, bpmMax, bpmExact;
    std::optional<bool> wantLoops;
    // tonic is the vocabulary index plus one, so 0 means no tonic filter.
    int tonic = 0;
    std::optional<KeyQuality> quality;
    std::optional<std::int64_t> packId;

    // Each parameter is read even after a failure, but Parser keeps only the first error, so the
    // order of these calls decides which field is reported.
    parse.paging();
    if (auto type = firstValue (query, "type"))
    {
        if (*type == "loop")
            wantLoops = true;
        else if (*type == "oneshot")
            wantLoops = false;
        else
            parse.fail ("type", invalidChoice (*type));
    }

    auto method = firstValue (query, "bpm_method");
    if (method && *method != "exact" && *method != "range")
        parse.fail ("bpm_method", invalidChoice (*method));
    parse.number ("bpm__min", bpmMin);
    parse.number ("bpm__max", bpmMax);
    parse.number ("bpm__exact", bpmExact);
    // exact ignores any min and max and requires bpm__exact; range ignores bpm__exact; with no
    // bpm_method, all the bounds that were given apply together.
    if (method && *method == "exact")
    {
        bpmMin.set = false;
        bpmMax.set = false;
        if (! bpmExact.set)
            parse.fail ("bpm__exact", "This field is required when bpm_method is exact.");
    }
    else if (method && *method == "range")
    {
        bpmExact.set = false;
    }

    if (auto text = firstValue (query, "key_tonic"))
    {
        auto index = choiceIndex (vocabulary.keyTonics, *text);
        if (index == std::string::npos)
            parse.fail ("key_tonic", invalidChoice (*text));
        else
            tonic = static_cast<int> (index) + 1;
    }
    if (auto text = firstValue (query, "key_quality"))
    {
        // The quality codes are "1" for major, "2" for minor, and "atonal".
        if (*text == "1")
            quality = KeyQuality::major;
        else if (*text == "2")
            quality = KeyQuality::minor;
        else if (*text == "atonal")
            quality = KeyQuality::atonal;
        else
            parse.fail ("key_quality", invalidChoice (*text));
    }
    parse.choices ("categories", vocabulary.genres, genres);
    parse.choices ("categories_2", vocabulary.instruments, instruments);
    parse.choices ("label", vocabulary.labels, labels);
    if (auto text = firstValue (query, "pack_id"))
    {
        long long value = 0;
        if (! parseInt (*text, value))
            parse.fail ("pack_id", "A valid integer is required.");
        else
            packId = value;
    }

    auto order = orderFromQuery (parse, samples, [&] (std::size_t i) { return samples[i].duration; });
    if (! outcome.valid)
        return outcome;

    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const auto& s = samples[i];
        // s.pack indexes catalogue.packs for the search text, while the pack_id filter compares
        // s.packId.
        const auto& pack = catalogue.packs[s.pack];
        if (wantLoops && s.loop != *wantLoops)
            continue;
        if (packId && s.packId != *packId)
            continue;
        // An exact tempo matches within half a beat per minute, so bpm__exact=120 keeps 119.5 to
        // 120.5. Samples without a tempo fail every tempo filter.
        if (bpmExact.set && (s.bpm <= 0.0 || std::abs (s.bpm - bpmExact.value) > 0.5))
            continue;
        if ((bpmMin.set || bpmMax.set) && s.bpm <= 0.0)
            continue;
        if (bpmMin.set && s.bpm < bpmMin.value)
            continue;
        if (bpmMax.set && s.bpm > bpmMax.value)
            continue;
        if (tonic != 0 && s.tonic != tonic)
            continue;
        if (quality && s.quality != *quality)
            continue;
        if (! anyOf (genres, s.genre) || ! anyOf (labels, s.label))
            continue;
        if (! anyOf (instruments, static_cast<std::size_t> (s.instrument)))
            continue;
        if (! words.empty())
        {
            // Besides the titles, label, genre, instrument and key, the searched text names the
            // loop kind, so q=oneshot or q=one-shot finds one-shots and q=loop finds loops.
            std::string haystack = s.title + " " + pack.title + " " + vocabulary.labels[s.label].title + " "
                                   + vocabulary.genres[s.genre].title + " "
                                   + vocabulary.instruments[static_cast<std::size_t> (s.instrument)].title + " "
                                   + s.keyText + " " + (s.loop ? "loop" : "one-shot oneshot");
            if (! matchesWords (words, haystack))
                continue;
        }
        matches.push_back (i);
    }
    finish (outcome, std::move (matches), order);
    return outcome;
}

SearchOutcome searchPacks (const Catalogue& catalogue, const NameValueList& query)
{
    SearchOutcome outcome;
    Parser parse { query, outcome };
    const auto& vocabulary = catalogue.vocabulary;
    const auto& packs = catalogue.packs;

    auto words = splitWords (firstValue (query, "q").value_or (""));
    std::vector<std::size_t> genres, instruments, labels;
    parse.paging();
    parse.choices ("categories", vocabulary.genres, genres);
    parse.choices ("categories_2", vocabulary.instruments, instruments);
    parse.choices ("label", vocabulary.labels, labels);

    auto order = orderFromQuery (parse, packs, [&] (std::size_t i) { return packs[i].totalDuration; });
    if (! outcome.valid)
        return outcome;

    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < packs.size(); ++i)
    {
        const auto& p = packs[i];
        if (! anyOf (genres, p.genre) || ! anyOf (labels, p.label))
            continue;
        // A pack passes when any one of its instruments is among those wanted.
        if (! instruments.empty())
        {
            bool found = false;
            for (auto instrument : p.instruments)
                found = found || anyOf (instruments, static_cast<std::size_t> (instrument));
            if (! found)
                continue;
        }
        if (! words.empty())
        {
            // Pack text covers the title, label, genre and every instrument title, but no key.
            std::string haystack = p.title + " " + vocabulary.labels[p.label].title + " " + vocabulary.genres[p.genre].title;
            for (auto instrument : p.instruments)
                haystack += " " + vocabulary.instruments[static_cast<std::size_t> (instrument)].title;
            if (! matchesWords (words, haystack))
                continue;
        }
        matches.push_back (i);
    }
    finish (outcome, std::move (matches), order);
    return outcome;
}
} // namespace talvoren::service

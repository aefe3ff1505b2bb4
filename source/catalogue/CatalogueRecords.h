#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace talvoren
{

/** One catalogue item: a sample, or a pack when isPack is set. Filled by the search readers
    (CatalogueJson.h); the user interface also makes its own and marks copies owned. */
struct Sound
{
    juce::int64 id = 0;
    juce::String title;
    juce::String pack;          // title of the pack the sample belongs to (a pack's own title)
    juce::String publisher;     // publisher or label name
    juce::String key;           // musical key as the service writes it
    double bpm = 0.0;           // 0 when the service gives none
    double duration = 0.0;      // seconds
    bool isLoop = false;
    bool owned = false;         // the signed-in account owns the item
    int creditCost = 1;
    juce::URL previewUrl;
    juce::URL artworkUrl;
    juce::URL downloadUrl;
    std::vector<float> waveform; // peak values in order, unscaled
    juce::int64 packId = 0;
    juce::String packSlug;
    bool isPack = false;
    int sampleCount = 0;
    int ownedSampleCount = 0;
};

/** The search parameters that the filter bar builds. The free-text query travels beside it.
    Every field goes out under its own query key, unchanged (see CatalogueClient). A default
    request is page 1 with nothing else set; the filter bar fills in the sort order. */
struct SearchRequest
{
    int page = 1;
    juce::String type;
    juce::String bpmMethod;     // "exact", "range" or empty
    juce::String bpmMinimum;
    juce::String bpmMaximum;
    juce::String bpmExact;
    juce::String keyTonic;
    juce::String keyQuality;
    juce::StringArray genres;
    juce::StringArray instruments;
    juce::StringArray labels;
    juce::String orderBy;
    juce::String packId;        // decimal pack identifier, sample search only
};

/** Identifier (the value a SearchRequest carries) and title (the text the user sees). */
using FilterChoice = std::pair<juce::String, juce::String>;
using FilterChoiceList = std::vector<FilterChoice>;

// Every result record starts with the same three fields:
//   ok     - the operation succeeded by its own success rule
//   status - HTTP status after redirects, 0 when no answer came (a download: its last request)
//   error  - user-facing failure text

struct FilterOptions
{
    bool ok = false;
    int status = 0;
    juce::String error;

    FilterChoiceList types;
    FilterChoiceList keyTonics;
    FilterChoiceList keyQualities;
    FilterChoiceList genres;
    FilterChoiceList instruments;
    FilterChoiceList labels;
    FilterChoiceList sorts;
    int bpmMinimum = 40;
    int bpmMaximum = 250;
};

/** The items a search asks for per page, and the most that one answer's page keeps. */
inline constexpr int searchPageSize = 40;

struct SearchResult
{
    bool ok = false;
    int status = 0;
    juce::String error;

    std::vector<Sound> sounds;  // at most searchPageSize
    int count = 0;              // matches over all pages, 0 or more
};

/** The pages that `count` matches fill: 0 for none, and no overflow for the largest count. */
inline int searchPageCount (int count)
{
    return count <= 0 ? 0 : (int) (((juce::int64) count + searchPageSize - 1) / searchPageSize);
}

struct AccountInfo
{
    bool ok = false;
    int status = 0;
    juce::String error;

    juce::String email;
    int credits = 0;
};

struct SignInResult
{
    bool ok = false;
    int status = 0;
    juce::String error;

    juce::String token;         // trimmed
};

struct ReleaseInfo
{
    bool ok = false;
    int status = 0;
    juce::String error;

    bool upgradeAvailable = false;
    juce::String latestVersion;
    juce::String message;
    juce::URL downloadUrl;
};

struct PackQuote
{
    bool ok = false;
    int status = 0;
    juce::String error;

    int credits = 0;            // the pack's price
    juce::String title;
};

struct DownloadResult
{
    bool ok = false;
    int status = 0;
    juce::String error;

    juce::File file;            // the saved or found file
    bool purchased = false;     // the purchase request succeeded
};

} // namespace talvoren

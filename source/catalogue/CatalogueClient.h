#pragma once

#include <juce_core/juce_core.h>

#include <functional>

#include "CatalogueRecords.h"

namespace talvoren
{

/** Generic failure texts of the request step, reused by the operations. */
namespace catalogueTexts
{
    inline constexpr const char* unableToConnect =
        "Unable to connect to Talvoren Sounds. Check your internet connection and try again.";
    inline constexpr const char* serverRejected = "The server rejected the request.";
    inline constexpr const char* invalidResponse = "The server returned an invalid response.";
}

/** No answer at all (status 0 or below) or a failure of the server itself (5xx): the cases that
    the texts put down to the connection. */
inline bool isNoAnswerOrServerFailure (int status)
{
    return status <= 0 || status >= 500;
}

/** The one way to the catalogue service: its base URL and the sign-in token. A small value that
    every background job copies; each operation sends its request(s), blocks the calling worker
    thread until the answer is read and reports every outcome in its result record. The operations
    never change the client; the token setters belong to the message thread. */
class CatalogueClient
{
public:
    /** The base URL is an origin without a path or trailing slash; the token starts empty. */
    explicit CatalogueClient (juce::URL serviceBaseUrl);

    void setToken (const juce::String& newToken);   // stored trimmed of white space
    void clearToken();
    bool isSignedIn() const;

    /** "Authorization: Token " and the token, without a line end; empty text when signed out. */
    juce::String authorizationHeader() const;

    // Request addresses, each a child of the base URL.
    juce::URL filtersUrl() const;
    juce::URL tokenAuthUrl() const;
    juce::URL sampleSearchUrl (const juce::String& query, const SearchRequest& request) const;
    juce::URL packSearchUrl (const juce::String& query, const SearchRequest& request) const;
    juce::URL sampleDownloadUrl (juce::int64 sampleId) const;

    // Filter vocabulary and searches.
    FilterOptions fetchFilterOptions() const;
    SearchResult searchSamples (const juce::String& query, const SearchRequest& request) const;
    SearchResult searchPacks (const juce::String& query, const SearchRequest& request) const;

    // Sign-in and account.
    SignInResult signIn (const juce::String& email, const juce::String& password) const;
    AccountInfo fetchAccount() const;

    // Release check and activity reports.
    ReleaseInfo fetchRelease (const juce::String& currentVersion) const;
    void postActivity (const juce::var& report) const;

    // Purchases and downloads. Progress is -1 while the size is unknown, else 0 to 0.99.
    PackQuote quotePack (juce::int64 packId) const;
    DownloadResult downloadSampleFile (juce::int64 sampleId, std::function<void (double)> progress) const;
    DownloadResult downloadPackArchive (juce::int64 packId, int credits, std::function<void (double)> progress) const;

private:
    juce::URL baseUrl;
    juce::String token;
};

/** The request step every JSON operation shares. Opens the URL with a 15 s connection time-out
    and up to 3 redirects (none for a request with an "Authorization" line or a form body), writes the answer's status into `status` (0 when no answer came) and
    returns the parsed body. A missing stream or a body that is not JSON (empty, null included)
    gives a void value and a generic text in `error`; otherwise `error` is left untouched. The
    status itself is not judged here. */
juce::var performRequest (const juce::URL& url,
                          juce::URL::ParameterHandling parameterHandling,
                          const juce::String& extraHeaders,
                          int& status,
                          juce::String& error);

/** Adds name=value unless the value is empty. */
void addParameterIfNotEmpty (juce::URL& url, const juce::String& name, const juce::String& value);

/** Adds name=element once per non-empty element, in order. */
void addListParameter (juce::URL& url, const juce::String& name, const juce::StringArray& values);

} // namespace talvoren

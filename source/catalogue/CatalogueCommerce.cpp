/*
 * Pack quotes, sample purchases and pack purchases for the catalogue client. Each purchase first
 * makes sure the downloads folder exists, then posts a purchase request with the token. Only
 * status 200 with an object carrying "filename" counts as accepted. The file is then fetched from
 * the same address without the purchase parameter and saved through a temporary file. A result
 * with purchased set but ok unset means the purchase went through but saving failed, which the
 * saving texts tell the user.
 */
#include "CatalogueClient.h"
#include "CatalogueJson.h"
#include "DownloadsFolder.h"
#include "FileSaving.h"

namespace talvoren
{
namespace
{
const char* const packCostUnavailable = "Cannot get pack cost. Please sign in and try again.";
const char* const sampleFolderFailed = "Cannot create Downloads/Talvoren Sounds. Check folder permissions.";
const char* const packFolderFailed = "Cannot create Talvoren Sounds download folder.";
const char* const signInToDownload = "Please sign in again to download.";
const char* const sampleUnavailable = "Download unavailable. Please try again; an owned sample will not cost another credit.";
const char* const packPurchaseFailed = "Pack purchase failed. Please try again.";
const char* const sampleSavingFailed = "File could not be saved. Retry the download; your sample is already owned.";
const char* const packSavingFailed = "Pack purchased, but saving failed. Retry for no extra credits.";

// An object (not an array) that carries the key.
bool hasKey (const juce::var& answer, const juce::Identifier& key)
{
    // getDynamicObject gives null for anything that is not an object, so arrays, strings and void
    // answers never match.
    auto* object = answer.getDynamicObject();
    return object != nullptr && object->hasProperty (key);
}

bool isPurchaseAccepted (int status, const juce::var& answer)
{
    return status == 200 && hasKey (answer, "filename");
}
} // namespace

PackQuote CatalogueClient::quotePack (juce::int64 packId) const
{
    PackQuote quote;

    auto url = baseUrl.getChildURL ("api/v1/commerce/packs/" + juce::String (packId) + "/download/")
                   .withParameter ("quote", "1");
    auto answer = performRequest (url, juce::URL::ParameterHandling::inAddress, authorizationHeader(),
                                  quote.status, quote.error);

    quote.ok = quote.status == 200 && hasKey (answer, "credits");
    // Credits and title are read whether or not the quote is usable; only ok tells whether they
    // came from a 200 answer with a "credits" key.
    quote.credits = propertyAsCount (answer, "credits");
    quote.title = propertyAsString (answer, "title", textLimits::title);

    // No answer or a 5xx reads as a connection problem, and any other refusal as a sign-in
    // problem. Either text replaces the one performRequest wrote.
    if (! quote.ok)
        quote.error = isNoAnswerOrServerFailure (quote.status) ? catalogueTexts::unableToConnect : packCostUnavailable;

    return quote;
}

DownloadResult CatalogueClient::downloadSampleFile (juce::int64 sampleId, std::function<void (double)> progress) const
{
    DownloadResult result;

    const auto folder = downloadsFolder();

    // The folder is created before anything is bought, so a folder failure costs no credit.
    if (createFolderIfMissing (folder).failed())
    {
        result.error = sampleFolderFailed;
        return result;
    }

    const auto headers = authorizationHeader() + "\r\n";
    const auto fileUrl = sampleDownloadUrl (sampleId);
    // download=1 goes in the form body, so no redirect is followed. The file itself is fetched
    // later from fileUrl without it.
    auto answer = performRequest (fileUrl.withParameter ("download", "1"), juce::URL::ParameterHandling::inPostData,
                                  headers, result.status, result.error);

    if (! isPurchaseAccepted (result.status, answer))
    {
        // 402 gives a top-up text naming the service's domain, 401 and 403 ask for a new sign-in,
        // and other refusals say the download is unavailable.
        if (isNoAnswerOrServerFailure (result.status))
            result.error = catalogueTexts::unableToConnect;
        else if (result.status == 402)
            result.error = "Not enough credits. Top up on " + baseUrl.getDomain() + ".";
        else if (result.status == 401 || result.status == 403)
            result.error = signInToDownload;
        else
            result.error = sampleUnavailable;

        return result;
    }

    // purchased is set before the disk check, so a result that reuses an existing file reports it
    // too.
    result.purchased = true;

    // An owned sample already on disk is not downloaded again.
    if (auto existing = findDownloadedSample (sampleId); existing != juce::File() && isExistingNonFolder (existing))
    {
        result.ok = true;
        result.file = existing;
        return result;
    }

    // The saved name comes from sampleFileName, given the id and the server's filename.
    result.file = folder.getChildFile (sampleFileName (sampleId, answer["filename"].toString()));

    // The same headers and the progress callback go to saveThroughTemporaryFile, together with
    // result.status.
    if (saveThroughTemporaryFile (fileUrl, headers, result.file, progress, result.status))
        result.ok = true;
    else
        result.error = sampleSavingFailed;

    return result;
}

DownloadResult CatalogueClient::downloadPackArchive (juce::int64 packId, int credits, std::function<void (double)> progress) const
{
    DownloadResult result;

    const auto folder = downloadsFolder();

    if (createFolderIfMissing (folder).failed())
    {
        result.error = packFolderFailed;
        return result;
    }

    const auto headers = authorizationHeader();
    const auto packUrl = baseUrl.getChildURL ("api/v1/commerce/packs/" + juce::String (packId) + "/download/");
    // The agreed credit count goes in the form body, so no redirect is followed for this request.
    auto answer = performRequest (packUrl.withParameter ("credits", juce::String (credits)),
                                  juce::URL::ParameterHandling::inPostData, headers, result.status, result.error);

    if (! isPurchaseAccepted (result.status, answer))
    {
        if (isNoAnswerOrServerFailure (result.status))
        {
            result.error = catalogueTexts::unableToConnect;
        }
        else
        {
            // A refusal may carry a "detail" text, which is shown as the error, read within
            // textLimits::message.
            auto detail = propertyAsString (answer, "detail", textLimits::message);
            result.error = detail.isNotEmpty() ? detail : juce::String (packPurchaseFailed);
        }

        return result;
    }

    // Unlike samples, packs are never taken from disk: the archive is always requested again.
    result.purchased = true;
    result.file = folder.getChildFile (packFileName (packId, answer["filename"].toString()));

    // The archive is fetched from packUrl without the credits parameter.
    if (saveThroughTemporaryFile (packUrl, headers, result.file, progress, result.status))
        result.ok = true;
    else
        result.error = packSavingFailed;

    return result;
}

} // namespace talvoren

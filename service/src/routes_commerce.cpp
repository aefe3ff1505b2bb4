/*
 * Registers the pack and sample download endpoints. A GET quotes a pack's price, or returns the
 * archive or WAV file once the item is owned; a POST buys it. Each purchase runs inside
 * accounts.modify, which finds the account by token, so the price check, the credit check and the
 * deduction all happen in one callback. That callback fills a Purchase, which purchaseAnswer turns
 * into the reply.
 */
#include "routes.h"

#include "commerce.h"

namespace talvoren::service
{
namespace
{
std::int64_t pathId (const RequestInfo& request)
{
    // Returns -1 when the route has no capture or the capture doesn't parse as an integer.
    long long id = 0;
    if (request.pathMatches.empty() || ! parseInt (request.pathMatches[0], id))
        return -1;
    return id;
}

Answer fileAnswer (const ServiceState& state, const std::string& contentType, const Bytes& bytes,
                   const std::string& fileName)
{
    // A null Bytes is answered with 500 instead of an empty download.
    if (bytes == nullptr)
        return detailAnswer (500, "The file could not be made.");
    auto answer = bytesAnswer (contentType, *bytes);
    answer.headers.emplace_back ("Content-Disposition", "attachment; filename=\"" + fileName + "\"");
    // The chunkedFiles option makes Router send the file with chunked encoding.
    answer.chunked = state.options.chunkedFiles;
    return answer;
}

struct Purchase
{
    // Stays 200 unless a check inside the modify callback sets 409 or 402.
    int status = 200;
    Json body;
};

Answer purchaseAnswer (const RequestInfo& request, bool found, const Purchase& purchase)
{
    // found is false when modify finds no account for the token, and that case is answered as a
    // sign-in failure.
    if (! found)
        return notAuthenticated (request);
    return jsonAnswer (purchase.status, purchase.body);
}
} // namespace

void addCommerceRoutes (Router& router, ServiceState& state)
{
    const std::string packPath = R"(/api/v1/commerce/packs/(\d+)/download/)";
    const std::string samplePath = R"(/api/v1/commerce/download/(\d+)/)";

    // With "quote": the pack's price for this account. Without: the archive, once bought.
    router.get (packPath, [&state] (const RequestInfo& request) {
        // The checks run in this order: token (401), pack id (404), the quote, then ownership
        // (403).
        auto account = state.accounts.findByToken (request.token());
        if (! account)
            return notAuthenticated (request);
        const auto* pack = state.catalogue.findPack (pathId (request));
        if (pack == nullptr)
            return detailAnswer (404, "Not found.");
        // Only the presence of "quote" matters, and its value is ignored.
        if (request.hasQuery ("quote"))
            return jsonAnswer (200, Json { { "credits", packPrice (state.catalogue, *pack, *account) },
                                           { "title", pack->title },
                                           { "sample_count", pack->samples.size() },
                                           { "owned_sample_count", ownedSampleCount (state.catalogue, *pack, *account) } });
        if (! ownsPack (state.catalogue, *pack, *account))
            return detailAnswer (403, "Buy this pack before downloading it.");
        return fileAnswer (state, "application/zip", state.media.packArchive (state.catalogue, *pack), pack->archiveName);
    });

    // Buys the pack for the price the client accepted ("credits").
    router.post (packPath, [&state] (const RequestInfo& request) {
        const auto* pack = state.catalogue.findPack (pathId (request));
        // The pack is looked up first, but the token is checked before a missing pack is reported,
        // so an unauthenticated request gets 401 either way.
        if (! state.accounts.findByToken (request.token()))
            return notAuthenticated (request);
        if (pack == nullptr)
            return detailAnswer (404, "Not found.");
        long long accepted = 0;
        // The accepted price must be present and parse as an integer; otherwise the answer is 400,
        // before the account is touched.
        if (! request.hasFormField ("credits") || ! parseInt (request.formValue ("credits"), accepted))
            return detailAnswer (400, "The \"credits\" field must hold the accepted price.");

        Purchase purchase;
        bool found = state.accounts.modify (request.token(), [&] (Account& account) {
            // The price is recomputed from the account inside modify. If the client accepted a
            // different price, the answer is 409 with the current price, so the client can retry.
            int price = packPrice (state.catalogue, *pack, account);
            if (accepted != price)
            {
                purchase.status = 409;
                purchase.body = { { "detail", "The price of this pack is now " + std::to_string (price)
                                                  + " credits. Please try again." },
                                  { "credits", price } };
                return;
            }
            // With a price of 30 and 25 credits, the answer is 402 and the account is unchanged;
            // with 100 credits, the account drops to 70 and the pack is recorded as bought.
            if (account.credits < price)
            {
                purchase.status = 402;
                purchase.body = { { "detail", "Not enough credits. This pack costs " + std::to_string (price)
                                                  + " credits and you have " + std::to_string (account.credits) + "." },
                                  { "credits", account.credits } };
                return;
            }
            account.credits -= price;
            account.purchasedPacks.insert (pack->id);
            purchase.body = { { "filename", pack->archiveName },
                              { "credits_charged", price },
                              { "credits", account.credits } };
        });
        return purchaseAnswer (request, found, purchase);
    });

    router.get (samplePath, [&state] (const RequestInfo& request) {
        auto account = state.accounts.findByToken (request.token());
        if (! account)
            return notAuthenticated (request);
        const auto* sample = state.catalogue.findSample (pathId (request));
        if (sample == nullptr)
            return detailAnswer (404, "Not found.");
        if (! ownsSample (*account, *sample))
            return detailAnswer (403, "Buy this sample before downloading it.");
        return fileAnswer (state, "audio/wav", state.media.sampleWav (*sample), sample->fileName);
    });

    // Buys the sample; one that is owned already costs nothing.
    router.post (samplePath, [&state] (const RequestInfo& request) {
        const auto* sample = state.catalogue.findSample (pathId (request));
        if (! state.accounts.findByToken (request.token()))
            return notAuthenticated (request);
        if (sample == nullptr)
            return detailAnswer (404, "Not found.");
        // Only the presence of "download" is checked; its value is never read.
        if (! request.hasFormField ("download"))
            return detailAnswer (400, "The \"download\" field is required.");

        Purchase purchase;
        bool found = state.accounts.modify (request.token(), [&] (Account& account) {
            int charged = 0;
            // A sample that is already owned skips the credit check and the charge, so the answer
            // is 200 with credits_charged 0.
            if (! ownsSample (account, *sample))
            {
                // With a cost of 5 and 3 credits, the answer is 402 and nothing changes.
                if (account.credits < sample->creditCost)
                {
                    purchase.status = 402;
                    purchase.body = { { "detail", "Not enough credits. This sample costs "
                                                      + std::to_string (sample->creditCost) + " credits and you have "
                                                      + std::to_string (account.credits) + "." },
                                      { "credits", account.credits } };
                    return;
                }
                charged = sample->creditCost;
                account.credits -= charged;
                account.ownedSamples.insert (sample->id);
            }
            purchase.body = { { "filename", sample->fileName }, { "credits_charged", charged }, { "credits", account.credits } };
        });
        return purchaseAnswer (request, found, purchase);
    });
}
} // namespace talvoren::service

#pragma once

#include "accounts.h"
#include "catalogue.h"
#include "http_types.h"

namespace talvoren::service
{
// How answers address the service's own media: absolute URLs on the listening origin.
struct MediaUrls
{
    std::string origin;                // "http://127.0.0.1:PORT"
    std::string previewFormat = "mp3";  // "mp3" or "wav"

    std::string preview (const Sample& sample) const;
    std::string artwork (const Pack& pack) const;
    std::string sampleDownload (const Sample& sample) const;
};

Json filtersJson (const Vocabulary& vocabulary);
// account: the signed-in account for the "owned" flags, or null.
Json sampleJson (const Catalogue& catalogue, const Sample& sample, const MediaUrls& urls, const Account* account);
Json packJson (const Catalogue& catalogue, const Pack& pack, const MediaUrls& urls, const Account* account);
} // namespace talvoren::service

#pragma once

#include "accounts.h"
#include "catalogue.h"
#include "catalogue_json.h"
#include "faults.h"
#include "media_store.h"
#include "options.h"
#include "request_log.h"

#include <mutex>
#include <string>

namespace talvoren::service
{
struct ReleaseSettings
{
    std::string latestVersion;
    std::string message;
    std::string downloadUrl;
};

// The release the check offers; tests may change it. Thread-safe.
class ReleaseChannel
{
public:
    explicit ReleaseChannel (ReleaseSettings initialSettings);
    ReleaseSettings current() const;
    void set (ReleaseSettings settings);
    void reset();

private:
    mutable std::mutex lock;
    ReleaseSettings initial;
    ReleaseSettings settings;
};

// Everything the endpoints share. The catalogue never changes after start-up.
struct ServiceState
{
    ServiceState (const ServiceOptions& options, const std::string& origin);

    ServiceOptions options;
    MediaUrls urls;
    Catalogue catalogue;
    MediaStore media;
    AccountStore accounts;
    ReleaseChannel release;
    RequestLog requests;
    ActivityLog activity;
    FaultTable faults;
    std::vector<FaultRule> startupFaults;  // from the command line; a reset restores them
};

// Three-part versions compared part by part as numbers; missing parts count as 0.
int compareVersions (const std::string& a, const std::string& b);
} // namespace talvoren::service

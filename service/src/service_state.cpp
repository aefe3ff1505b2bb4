/*
 * Builds the service's shared state from its startup options and keeps the release settings behind
 * a mutex. ReleaseChannel hands out copies and remembers its starting settings, so callers edit a
 * copy and set it back, and reset restores the start. compareVersions orders dotted version
 * strings numerically.
 */
#include "service_state.h"

#include "text_util.h"

#include <sstream>

namespace talvoren::service
{
ReleaseChannel::ReleaseChannel (ReleaseSettings s) : initial (s), settings (std::move (s)) {}

ReleaseSettings ReleaseChannel::current() const
{
    // Returns a copy made under the lock, so a caller may edit it freely without holding the
    // mutex.
    std::lock_guard<std::mutex> guard (lock);
    return settings;
}

void ReleaseChannel::set (ReleaseSettings s)
{
    std::lock_guard<std::mutex> guard (lock);
    settings = std::move (s);
}

void ReleaseChannel::reset()
{
    std::lock_guard<std::mutex> guard (lock);
    settings = initial;
}

namespace
{
ReleaseSettings releaseFromOptions (const ServiceOptions& options, const std::string& origin)
{
    ReleaseSettings r;
    r.latestVersion = options.latestVersion;
    r.message = options.releaseMessage.empty() ? "Talvoren Tessun " + options.latestVersion + " is available."
                                               : options.releaseMessage;
    // By default the download link points at the service's own /downloads/tessun/ page.
    r.downloadUrl = options.releaseUrl.empty() ? origin + "/downloads/tessun/" : options.releaseUrl;
    return r;
}

CatalogueSettings catalogueFromOptions (const ServiceOptions& options)
{
    CatalogueSettings c;
    c.seed = options.seed;
    c.sampleCount = options.sampleCount;
    c.packCount = options.packCount;
    return c;
}
} // namespace

ServiceState::ServiceState (const ServiceOptions& o, const std::string& origin)
    : options (o),
      urls { origin, o.previewFormat },
      catalogue (generateCatalogue (catalogueFromOptions (o))),
      media (512u * 1024u * 1024u),
      accounts (SignInLimits { o.signInFailureLimit, o.signInLockoutSeconds }),
      release (releaseFromOptions (o, origin))
{
}

int compareVersions (const std::string& a, const std::string& b)
{
    auto parts = [] (const std::string& text) {
        std::vector<long long> out;
        std::istringstream in (text);
        std::string part;
        // Each dot-separated part is trimmed and parsed; a part that parseInt rejects counts as 0.
        while (std::getline (in, part, '.'))
        {
            long long n = 0;
            out.push_back (parseInt (trim (part), n) ? n : 0);
        }
        return out;
    };
    auto pa = parts (a);
    auto pb = parts (b);
    // Missing parts count as 0, so "2.0" equals "2", and "1.10" beats "1.9" because 10 > 9; an
    // empty string has no parts and equals "0".
    for (std::size_t i = 0; i < std::max (pa.size(), pb.size()); ++i)
    {
        long long x = i < pa.size() ? pa[i] : 0;
        long long y = i < pb.size() ? pb[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}
} // namespace talvoren::service

#include "ServiceEndpoint.h"

namespace talvoren
{
namespace
{
juce::CriticalSection& endpointLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::String& endpointOverride()
{
    static juce::String origin;
    return origin;
}

// Text that a shell reads inside double quotes, or a program's command line, as one address.
bool isInertAddressText (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c <= 0x20 || c >= 0x7f || juce::String ("\"'`$\\").containsChar (c))
            return false;
    }

    return true;
}

// A build whose own service is on the loopback (the tests', the demo's) takes another loopback
// origin from the environment: the hosting tests load the bundle, which they cannot reach
// otherwise, and each test runs its own service on a port of its own. Any other build, and any
// other value, keeps the build's origin.
juce::String environmentOrigin()
{
    const juce::String loopback ("http://127.0.0.1:");

    if (! juce::String (TESSUN_SERVICE_URL).startsWith (loopback))
        return {};

    const auto origin = juce::SystemStats::getEnvironmentVariable ("TESSUN_TEST_SERVICE_ORIGIN", {});
    const auto port = origin.fromFirstOccurrenceOf (loopback, false, false);

    if (! origin.startsWith (loopback) || port.isEmpty() || port.length() > 5
        || ! port.containsOnly ("0123456789") || port.getIntValue() < 1 || port.getIntValue() > 65535)
        return {};

    return origin;
}
} // namespace

juce::URL safeUpdateLink (const juce::URL& offered, const juce::URL& serviceOrigin)
{
    // The text launchInDefaultBrowser hands over, parameters and anchor included.
    const auto text = offered.toString (true);
    const juce::String scheme ("https://");

    if (! isInertAddressText (text) || ! text.startsWithIgnoreCase (scheme))
        return {};

    const auto rest = text.substring (scheme.length());
    const auto authorityEnd = rest.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);
    const auto host = authority.upToFirstOccurrenceOf (":", false, false);
    const auto port = authority.fromFirstOccurrenceOf (":", false, false);
    const auto serviceHost = serviceOrigin.getDomain();

    // No "user@" before the host: the address would lead to whatever follows the "@".
    if (authority.containsChar ('@') || host.isEmpty() || ! host.equalsIgnoreCase (serviceHost)
        || (authority.containsChar (':') && (port.isEmpty() || ! port.containsOnly ("0123456789"))))
        return {};

    return offered;
}

juce::URL catalogueServiceUrl()
{
    const juce::ScopedLock lock (endpointLock());

    if (endpointOverride().isNotEmpty())
        return juce::URL (endpointOverride());

    const auto fromEnvironment = environmentOrigin();
    return juce::URL (fromEnvironment.isNotEmpty() ? fromEnvironment : juce::String (TESSUN_SERVICE_URL));
}

void useCatalogueServiceUrl (const juce::URL& origin)
{
    const juce::ScopedLock lock (endpointLock());
    endpointOverride() = origin.toString (false);
}

} // namespace talvoren

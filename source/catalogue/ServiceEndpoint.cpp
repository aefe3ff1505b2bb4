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
    return juce::URL (endpointOverride().isNotEmpty() ? endpointOverride() : juce::String (TESSUN_SERVICE_URL));
}

void useCatalogueServiceUrl (const juce::URL& origin)
{
    const juce::ScopedLock lock (endpointLock());
    endpointOverride() = origin.toString (false);
}

} // namespace talvoren

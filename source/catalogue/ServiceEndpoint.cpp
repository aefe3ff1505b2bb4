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
} // namespace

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

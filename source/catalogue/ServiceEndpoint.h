#pragma once

#include <juce_core/juce_core.h>

namespace talvoren
{

/** The catalogue service's origin (no trailing slash) that new windows talk to: the build's
    address, unless the process has pointed its windows at another one. */
juce::URL catalogueServiceUrl();

/** Points every window opened afterwards (and the stored token's entry) at another origin. The
    window tests use it to reach their own local service; an empty URL returns to the build's. */
void useCatalogueServiceUrl (const juce::URL& origin);

/** The address the update link may open for a release's download address, else an empty URL.
    Only an https address on the service's own host (any port) passes, and only when its text as
    the system's opener gets it is printable ASCII without a quote, back-tick, "$" or backslash:
    the opener may hand it to a shell, and on Windows a path or another scheme starts a program. */
juce::URL safeUpdateLink (const juce::URL& offered, const juce::URL& serviceOrigin);

} // namespace talvoren

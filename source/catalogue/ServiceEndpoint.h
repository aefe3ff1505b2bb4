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

} // namespace talvoren

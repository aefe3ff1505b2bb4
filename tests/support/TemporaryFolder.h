#pragma once

#include <juce_core/juce_core.h>

namespace talvoren::testsupport
{

/** Creates a new, empty folder in the temporary directory whose name no other process can be
    handed at the same time (the test runner starts many test processes side by side, and two of
    them picking one "non-existent" name would delete each other's files). */
juce::File createUniqueTemporaryFolder (const juce::String& prefix);

} // namespace talvoren::testsupport

#include "TemporaryFolder.h"

#include <cstdlib>
#include <string>

namespace talvoren::testsupport
{

juce::File createUniqueTemporaryFolder (const juce::String& prefix)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (prefix + "-XXXXXX")
                       .getFullPathName()
                       .toStdString();

    // mkdtemp picks the name and creates the folder in one step.
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::File (juce::String (pattern));
}

} // namespace talvoren::testsupport

#include "TemporaryFolder.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cstdlib>
 #include <string>
#endif

namespace talvoren::testsupport
{

juce::File createUniqueTemporaryFolder (const juce::String& prefix)
{
    const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);

   #if JUCE_WINDOWS
    // CreateDirectoryW fails on a name that exists, so the folder made is this process's own.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto folder = temporary.getChildFile (prefix + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        if (::CreateDirectoryW (folder.getFullPathName().toWideCharPointer(), nullptr))
            return folder;
    }
    return {};
   #else
    auto pattern = temporary.getChildFile (prefix + "-XXXXXX").getFullPathName().toStdString();

    // mkdtemp picks the name and creates the folder in one step.
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::File (juce::String (pattern));
   #endif
}

} // namespace talvoren::testsupport

#pragma once

#include "support/TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace talvoren::testsupport
{

/** Points the user's home folder (and so the downloads folder) at a fresh temporary folder for
    its lifetime, so that tests never touch the real downloads. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
        : home (createUniqueTemporaryFolder ("tessun-home"))
    {
        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;

        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTemporaryHome()
    {
        if (previousHome)
            ::setenv ("HOME", previousHome->c_str(), 1);
        else
            ::unsetenv ("HOME");

        home.deleteRecursively();
    }

    ScopedTemporaryHome (const ScopedTemporaryHome&) = delete;
    ScopedTemporaryHome& operator= (const ScopedTemporaryHome&) = delete;

    const juce::File& folder() const { return home; }

private:
    juce::File home;
    std::optional<std::string> previousHome;
};

} // namespace talvoren::testsupport

#pragma once

#include "support/TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace talvoren::testsupport
{

#if JUCE_WINDOWS
/** On Windows the downloads folder lies under the user's profile folder, which nothing in this
    process can move: the Windows test programs run in a throw-away profile of their own (a wine
    prefix of scripts/windows-test.sh, which the test main insists on), and this gives that
    profile an empty Downloads folder for its lifetime instead, put back after tests that put
    something else in its place. `folder()` is the profile as Windows names it to every program,
    in USERPROFILE. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome() : home (juce::SystemStats::getEnvironmentVariable ("USERPROFILE", {})) { emptyDownloads(); }
    ~ScopedTemporaryHome() { emptyDownloads(); }

    ScopedTemporaryHome (const ScopedTemporaryHome&) = delete;
    ScopedTemporaryHome& operator= (const ScopedTemporaryHome&) = delete;

    const juce::File& folder() const { return home; }

private:
    void emptyDownloads() const
    {
        if (home == juce::File())
            return;

        const auto downloads = home.getChildFile ("Downloads");
        if (! downloads.isDirectory())
            downloads.deleteFile();
        downloads.getChildFile ("Talvoren Sounds").deleteRecursively();
        downloads.createDirectory();
    }

    juce::File home;
};
#else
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
#endif

} // namespace talvoren::testsupport

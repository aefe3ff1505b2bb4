#include "DownloadsFolder.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shlobj.h>
#else
 #include <filesystem>
#endif

namespace talvoren
{
namespace
{
const char* const audioExtensions = "wav;aif;aiff;flac;mp3;ogg";

juce::File userProfileFolder()
{
   #if JUCE_WINDOWS
    wchar_t path[MAX_PATH] = {};

    if (SHGetSpecialFolderPathW (nullptr, path, CSIDL_PROFILE, FALSE))
        return juce::File (juce::String (path));

    // An empty base: the child path then resolves from the root of the current drive.
    return {};
   #else
    auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // Without a home folder the child path resolves from the root, as on Windows.
    return home == juce::File() ? juce::File ("/") : home;
   #endif
}

// The file's size when its attributes can be read, else -1.
juce::int64 readableFileSize (const juce::File& file)
{
   #if JUCE_WINDOWS
    WIN32_FILE_ATTRIBUTE_DATA attributes {};

    if (! GetFileAttributesExW (file.getFullPathName().toWideCharPointer(), GetFileExInfoStandard, &attributes))
        return -1;

    ULARGE_INTEGER size;
    size.LowPart = attributes.nFileSizeLow;
    size.HighPart = attributes.nFileSizeHigh;
    return (juce::int64) size.QuadPart;
   #else
    std::error_code error;
    auto size = std::filesystem::file_size (file.getFullPathName().toStdString(), error);
    return error ? -1 : (juce::int64) size;
   #endif
}

// Plain files of the downloads folder whose names match the wildcard, in the file system's order.
juce::File firstNonEmptyMatch (const juce::String& wildcard, const char* extensions)
{
    for (const auto& file : downloadsFolder().findChildFiles (juce::File::findFiles, false, wildcard))
    {
        if (readableFileSize (file) <= 0)
            continue;

        if (extensions == nullptr || file.hasFileExtension (extensions))
            return file;
    }

    return {};
}

// The folders of the path, from the folder itself up, that are not folders yet.
int missingFolderLevels (juce::File folder)
{
    int missing = 0;

    while (! folder.isDirectory() && folder.getParentDirectory() != folder)
    {
        ++missing;
        folder = folder.getParentDirectory();
    }

    return missing;
}
} // namespace

juce::Result createFolderIfMissing (const juce::File& folder)
{
    // JUCE checks each folder of the path and then makes it, so a folder that someone else makes
    // in between fails the call. Such a failure still leaves a folder more on the path: another
    // attempt goes on from there. A failure that makes no folder appear is a real one.
    auto missing = missingFolderLevels (folder);

    for (;;)
    {
        const auto result = folder.createDirectory();

        if (result.wasOk() || folder.isDirectory())
            return juce::Result::ok();

        const auto stillMissing = missingFolderLevels (folder);

        if (stillMissing >= missing)
            return result;

        missing = stillMissing;
    }
}

juce::File downloadsFolder()
{
    return userProfileFolder().getChildFile ("Downloads/Talvoren Sounds");
}

juce::String sampleFileName (juce::int64 sampleId, const juce::String& serviceFileName)
{
    return juce::String (sampleId) + "-" + juce::File::createLegalFileName (serviceFileName);
}

juce::String packFileName (juce::int64 packId, const juce::String& serviceFileName)
{
    return "pack-" + juce::String (packId) + "-" + juce::File::createLegalFileName (serviceFileName);
}

juce::File findDownloadedSample (juce::int64 sampleId)
{
    return firstNonEmptyMatch (juce::String (sampleId) + "-*", audioExtensions);
}

juce::File findDownloadedPack (juce::int64 packId)
{
    return firstNonEmptyMatch ("pack-" + juce::String (packId) + "-*", nullptr);
}

bool isExistingNonFolder (const juce::File& file)
{
   #if JUCE_WINDOWS
    auto attributes = GetFileAttributesW (file.getFullPathName().toWideCharPointer());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
   #else
    std::error_code error;
    auto status = std::filesystem::status (file.getFullPathName().toStdString(), error);
    return ! error && std::filesystem::exists (status) && ! std::filesystem::is_directory (status);
   #endif
}

} // namespace talvoren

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

// Control characters, and the marks that reorder text on screen (a reversed "exe.wav" shows as
// ".wav" but ends in ".exe").
bool isControlOrDirectionMark (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f)
        || c == 0x061c || c == 0x200e || c == 0x200f
        || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// Windows drops trailing dots and spaces from a name, so the file saved would not be the one
// looked for.
juce::String withoutTrailingDotsAndSpaces (const juce::String& name)
{
    return name.trimCharactersAtEnd (". ");
}

bool hasAudioExtension (const juce::String& name)
{
    const auto dot = name.lastIndexOfChar ('.');
    return dot >= 0 && juce::StringArray::fromTokens (audioExtensions, ";", {}).contains (name.substring (dot + 1), true);
}

// The name cut to at most maxBytes of UTF-8, never inside a character; a short extension stays.
juce::String withinBytes (const juce::String& name, int maxBytes)
{
    if ((int) name.getNumBytesAsUTF8() <= maxBytes)
        return name;

    constexpr int maxKeptExtensionBytes = 16;
    const auto dot = name.lastIndexOfChar ('.');
    const auto extension = dot > 0 && (int) name.substring (dot).getNumBytesAsUTF8() <= maxKeptExtensionBytes
                               ? name.substring (dot) : juce::String();
    const auto stem = name.dropLastCharacters (extension.length());
    auto room = maxBytes - (int) extension.getNumBytesAsUTF8();
    int keptCharacters = 0;

    for (auto p = stem.getCharPointer(); ! p.isEmpty(); ++p, ++keptCharacters)
    {
        room -= (int) juce::CharPointer_UTF8::getBytesRequiredFor (*p);

        if (room < 0)
            break;
    }

    return withoutTrailingDotsAndSpaces (stem.substring (0, keptCharacters) + extension);
}

// The prefix and the service's name made legal, with an audio extension for a sample so that
// findDownloadedSample finds it, and within the name limit.
juce::String savedFileName (const juce::String& prefix, const juce::String& serviceFileName, bool sample)
{
    juce::String kept;

    for (auto p = serviceFileName.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); ! isControlOrDirectionMark (c))
            kept += c;

    auto name = withoutTrailingDotsAndSpaces (juce::File::createLegalFileName (kept));

    if (sample && ! hasAudioExtension (name))
        name << ".wav";

    return prefix + withinBytes (name, maxSavedFileNameBytes - (int) prefix.getNumBytesAsUTF8());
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
    return savedFileName (juce::String (sampleId) + "-", serviceFileName, true);
}

juce::String packFileName (juce::int64 packId, const juce::String& serviceFileName)
{
    return savedFileName ("pack-" + juce::String (packId) + "-", serviceFileName, false);
}

bool isSavedFileName (const juce::String& name)
{
    const auto rest = name.startsWith ("pack-") ? name.substring (5) : name;
    const auto digits = rest.startsWithChar ('-') ? rest.substring (1) : rest;   // juce::String of a negative int64
    const auto dash = digits.indexOfChar ('-');

    if (dash < 1 || dash > 19)
        return false;

    const auto id = digits.substring (0, dash);
    return id.containsOnly ("0123456789") && (id == "0" || id[0] != '0');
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

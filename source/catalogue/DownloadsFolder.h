#pragma once

#include <juce_core/juce_core.h>

namespace talvoren
{

/** "Downloads/Talvoren Sounds" under the user profile folder, computed afresh on every call so
    that a changed profile location is always followed. */
juce::File downloadsFolder();

/** The longest name, in UTF-8 bytes, that a download is saved under: its temporary name (a dot,
    the name, "-", eight hex digits, ".part" and a number JUCE may add) must still fit the 255
    bytes that file systems allow a name. */
inline constexpr int maxSavedFileNameBytes = 230;

/** Creates the folder and any missing parents. A folder that exists afterwards is success, also
    when another instance created it, or one of its parents, at the same moment. */
juce::Result createFolderIfMissing (const juce::File& folder);

/** The name a purchased sample is saved under: the identifier, "-" and the service's file name
    made legal for the file system (so it can never leave the downloads folder), without control
    or text-direction characters and trailing dots or spaces, with ".wav" added when it has no
    audio extension (so findDownloadedSample finds it), and cut to maxSavedFileNameBytes before
    its extension. */
juce::String sampleFileName (juce::int64 sampleId, const juce::String& serviceFileName);

/** The name a purchased pack archive is saved under: "pack-", the identifier, "-" and the
    service's file name made legal as for a sample, but given no extension. */
juce::String packFileName (juce::int64 packId, const juce::String& serviceFileName);

/** True when the name begins as sampleFileName or packFileName makes it: an identifier and "-",
    or "pack-", an identifier and "-". */
bool isSavedFileName (const juce::String& name);

/** The first non-empty audio file of this sample in the downloads folder, or an empty File. */
juce::File findDownloadedSample (juce::int64 sampleId);

/** The first non-empty archive of this pack in the downloads folder, or an empty File. */
juce::File findDownloadedPack (juce::int64 packId);

/** True when the path names something that is not a folder; unreadable paths count as folders. */
bool isExistingNonFolder (const juce::File& file);

} // namespace talvoren

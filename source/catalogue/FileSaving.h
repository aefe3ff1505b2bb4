#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace talvoren
{

/** True when the source is exhausted without a transfer error. A web stream whose connection
    broke also reports itself exhausted, so for a body without a length only this tells a
    complete body from a cut one. */
bool endedCleanly (juce::InputStream& source);

/** The whole body when it holds at most maxBytes, else nothing; a body that announces more is
    refused unread, one without a length is read no further than one byte past the limit. */
std::optional<juce::MemoryBlock> readBoundedBody (juce::InputStream& body, juce::int64 maxBytes);

/** Copies the source into the target in 64 KiB chunks. The progress callback (optional) hears
    -1.0 once when the source announces no length, else 0.0 and then the share received after
    each chunk, at most 0.99. Returns the bytes written, or -1 when a write failed; a failed read
    ends the copy without writing that chunk. */
juce::int64 copyStreamToFile (juce::InputStream& source,
                              juce::FileOutputStream& target,
                              const std::function<void (double)>& progress);

/** Copies the whole body into the target and tells whether it is complete: at least one byte,
    no write error, and either all of the announced length or, without one, a source that ended
    cleanly. The target is flushed but stays open. */
bool copyCompleteBody (juce::InputStream& body,
                       juce::FileOutputStream& target,
                       const std::function<void (double)>& progress);

/** Requests the file with a GET (30 s to connect, no redirects followed) and saves it at the
    target through a temporary file beside it, so that the target changes only when the whole
    body has arrived. A temporary file that cannot be opened fails before the request is sent.
    status receives the answer's status, 0 when none came. */
bool saveThroughTemporaryFile (const juce::URL& fileUrl,
                               const juce::String& extraHeaders,
                               const juce::File& target,
                               const std::function<void (double)>& progress,
                               int& status);

/** Deletes the temporary files of downloads in the folder that no download has written to for
    an hour: what a process that ended mid-download left. Only names that saveThroughTemporaryFile
    makes for a saved sample or pack count ("." and the saved name, "-", the hexadecimal of a random
    int, the number JUCE may add to make it unique, ".part"); any other file stays. It touches the
    disk, so it runs off the message thread. */
void removeStalePartialFiles (const juce::File& folder);

} // namespace talvoren

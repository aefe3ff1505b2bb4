#include "FileSaving.h"
#include "DownloadsFolder.h"
#include "RequestStreams.h"

#include <memory>

namespace talvoren
{
namespace
{
constexpr int copyChunkBytes = 65536;
// JUCE's web stream moves what is left of its buffer to the front after every read, and that
// buffer holds what one network step received (over a megabyte on the loopback): small reads
// copy it again and again. Bodies are read in steps this large into storage that grows by
// doubling, never by a little at a time.
constexpr int bodyReadBytes = 1 << 20;
constexpr int fileBufferBytes = 32768;
constexpr int fileConnectionTimeoutMs = 30000;

// JUCE's own temporary name keeps the target's name and extension ("123-kick_temp3f2a.wav"),
// which the lookups of downloaded files take for a finished download, during the download and
// for good once a process dies mid-download. A leading dot and ".part" match none of them.
juce::File partialFileFor (const juce::File& target)
{
    const auto unique = juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
    return target.getSiblingFile ("." + target.getFileName() + "-" + unique + ".part").getNonexistentSibling (false);
}

// A download writes its temporary file at least once per chunk, so one left alone this long was
// left by a process that ended mid-download.
const juce::RelativeTime stalePartialFileAge = juce::RelativeTime::hours (1);

// What toHexString makes of an int: one to eight lowercase digits, no leading zero.
bool isHexOfAnInt (const juce::String& text)
{
    return text.length() >= 1 && text.length() <= 8 && text.containsOnly ("0123456789abcdef")
        && (text == "0" || text[0] != '0');
}

// The number getNonexistentSibling adds to a name that is taken: 2, 3 and on.
bool isSiblingNumber (const juce::String& text)
{
    return text.length() >= 1 && text.length() <= 9 && text.containsOnly ("0123456789")
        && text[0] != '0' && text != "1";
}

// The hexadecimal, with the number getNonexistentSibling may have added after it ("_" first when
// the hexadecimal ends in a digit).
bool isUniquePart (const juce::String& text)
{
    if (isHexOfAnInt (text))
        return true;

    for (int split = 1; split <= juce::jmin (8, text.length() - 1); ++split)
    {
        const auto hex = text.substring (0, split);
        const auto number = text.substring (split);

        if (! isHexOfAnInt (hex))
            return false;

        const auto afterDigit = juce::CharacterFunctions::isDigit (hex.getLastCharacter());

        if (afterDigit ? number.startsWithChar ('_') && isSiblingNumber (number.substring (1))
                       : isSiblingNumber (number))
            return true;
    }

    return false;
}

// A name that partialFileFor makes for a saved sample or pack, and nothing else.
bool isPartialFileName (const juce::String& name)
{
    if (! name.startsWithChar ('.') || ! name.endsWith (".part"))
        return false;

    const auto body = name.substring (1, name.length() - 5);
    const auto dash = body.lastIndexOfChar ('-');
    return dash > 0 && isSavedFileName (body.substring (0, dash)) && isUniquePart (body.substring (dash + 1));
}

} // namespace

std::optional<juce::MemoryBlock> readBoundedBody (juce::InputStream& body, juce::int64 maxBytes)
{
    const auto announced = body.getTotalLength();

    if (announced > maxBytes)
        return std::nullopt;

    // One byte past the limit tells a body without a length that is too large.
    const auto limit = (size_t) maxBytes + 1;
    juce::MemoryBlock block (announced > 0 ? (size_t) announced + 1 : juce::jmin (limit, (size_t) bodyReadBytes));
    size_t used = 0;

    while (used < limit)
    {
        if (used == block.getSize())
            block.setSize (juce::jmin (limit, used * 2));

        const auto wanted = (int) juce::jmin ((size_t) bodyReadBytes, block.getSize() - used);
        const auto got = body.read (static_cast<char*> (block.getData()) + used, wanted);

        if (got <= 0)
            break;

        used += (size_t) got;
    }

    if (used > (size_t) maxBytes)
        return std::nullopt;

    block.setSize (used);
    return block;
}

bool endedCleanly (juce::InputStream& source)
{
    return source.isExhausted() && ! requestStreamBrokeOff (source);
}

juce::int64 copyStreamToFile (juce::InputStream& source,
                              juce::FileOutputStream& target,
                              const std::function<void (double)>& progress)
{
    const auto total = source.getTotalLength();

    if (progress)
        progress (total <= 0 ? -1.0 : 0.0);

    juce::HeapBlock<char> chunk (copyChunkBytes);
    juce::int64 written = 0;

    for (;;)
    {
        int filled = 0;
        bool readFailed = false;

        while (filled < copyChunkBytes)
        {
            auto got = source.read (chunk + filled, copyChunkBytes - filled);

            if (got < 0)
            {
                readFailed = true;
                break;
            }

            if (got == 0)
                break;

            filled += got;
        }

        if (readFailed || filled == 0)
            return written;

        if (! target.write (chunk, (size_t) filled))
            return -1;

        written += filled;

        if (progress && total > 0)
            progress (juce::jmin ((double) written / (double) total, 0.99));
    }
}

bool copyCompleteBody (juce::InputStream& body,
                       juce::FileOutputStream& target,
                       const std::function<void (double)>& progress)
{
    const auto announced = body.getTotalLength();
    const auto copied = copyStreamToFile (body, target, progress);
    target.flush();

    if (copied < 1 || target.getStatus().failed())
        return false;

    return announced < 0 ? endedCleanly (body) : copied == announced;
}

bool saveThroughTemporaryFile (const juce::URL& fileUrl,
                               const juce::String& extraHeaders,
                               const juce::File& target,
                               const std::function<void (double)>& progress,
                               int& status)
{
    juce::TemporaryFile temporary (target, partialFileFor (target));

    // Declared after the temporary file, so it is closed before that file is deleted.
    auto output = std::make_unique<juce::FileOutputStream> (temporary.getFile(), fileBufferBytes);
    status = 0;

    // A folder that takes no file (read-only, full) is found before the file is asked for.
    if (output->failedToOpen())
        return false;

    auto body = openRequestStream (fileUrl, juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                .withConnectionTimeoutMs (fileConnectionTimeoutMs)
                                                .withNumRedirectsToFollow (0)
                                                .withStatusCode (&status)
                                                .withExtraHeaders (extraHeaders));

    // A stream that never connected reports no status of its own.
    status = juce::jmax (0, status);

    if (body == nullptr || status != 200)
        return false;

    const bool complete = copyCompleteBody (*body, *output, progress);
    output.reset();

    return complete && temporary.overwriteTargetFileWithTemporary();
}

void removeStalePartialFiles (const juce::File& folder)
{
    const auto staleBefore = juce::Time::getCurrentTime() - stalePartialFileAge;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, ".*-*.part"))
        if (isPartialFileName (file.getFileName()) && file.getLastModificationTime() < staleBefore)
            file.deleteFile();
}

} // namespace talvoren

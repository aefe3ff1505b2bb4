#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The steps of the media fetchers, apart from their requests, so that the caches' bounds and
// the download limit can be exercised with exact sizes and without a network.
namespace talvoren::media_cache_detail
{

constexpr size_t maxCachedImages = 256;
constexpr juce::int64 maxCachedImageBytes = 8 * 1024 * 1024;
constexpr juce::int64 maxArtworkSide = 4096;
constexpr juce::int64 maxImageBodyBytes = 16 * 1024 * 1024;
constexpr juce::int64 maxCachedAudioBytes = 64 * 1024 * 1024;
constexpr int maxAudioDownloads = 3;

/** How long one artwork fetch may take in all, from its start to the end of its body. The
    connection's time-out only notices a server that falls almost silent; one that trickles a
    cover would otherwise hold one of the few artwork jobs, and every cover queued behind it, for
    as long as it likes. A fetch cut off at the deadline is a failed fetch. */
constexpr int artworkFetchDeadlineMs = 20000;

/** Tests only: the deadline of the artwork fetches that start from now on; 0 or less restores
    artworkFetchDeadlineMs. */
void setArtworkFetchDeadlineForTesting (int milliseconds);

/** The cached image for the key, or a null image. */
juce::Image findImage (const juce::String& key);

/** Caches an image as a fetch does: while it is full (maxCachedImages entries, or no room for
    the image's pixels within maxCachedImageBytes), the entry with the smallest key goes first; an
    entry already held under the key stays. An image larger than the whole bound is not cached. */
void storeImage (const juce::String& key, const juce::Image& image);

/** The keys of the image cache in order, and the sum of their pixel bytes. */
std::vector<juce::String> cachedImageKeys();
juce::int64 cachedImageBytes();

/** The bytes an image's pixels take. */
juce::int64 imageBytes (const juce::Image& image);

/** The centre square of the image scaled down to drawnSide pixels (never up), as a copy of its
    own; the image itself when drawnSide is 0 or below. */
juce::Image scaledToDrawnSquare (const juce::Image& image, int drawnSide);

/** Fetches of one key that run at once share one result: the first runs `fetch`, the others
    wait for its result. */
juce::Image fetchImageOnce (const juce::String& key, const std::function<juce::Image()>& fetch);

/** Reads an artwork body: nothing when it announces or holds more than maxImageBodyBytes. */
std::optional<juce::MemoryBlock> readImageBody (juce::InputStream& body);

/** Decodes an artwork body: a null image, undecoded, unless it is a PNG or JPEG file whose
    header declares at most maxArtworkSide pixels each way (JUCE's readers allocate what the header
    claims, and fail to stop when that cannot be had) and that decodes without an error
    (ImageDecodingCheck.h). GIF files are refused: JUCE's GIF reader writes past its buffers on
    damaged pixel data, and nothing short of decoding them tells such data apart. */
juce::Image decodeArtwork (const juce::MemoryBlock& body);

/** The cached block for the key, or null. */
std::shared_ptr<juce::MemoryBlock> findAudio (const juce::String& key);

/** Caches a block as a fetch does: evicts from the smallest key until it fits, and returns the
    block now held under the key (one cached meanwhile by another fetch wins). */
std::shared_ptr<juce::MemoryBlock> storeAudio (const juce::String& key, std::shared_ptr<juce::MemoryBlock> block);

/** The keys of the audio cache in order, and the sum of their block sizes. */
std::vector<juce::String> cachedAudioKeys();
juce::int64 cachedAudioBytes();

/** Reads a preview body in 32 KiB chunks: null when cancelled, empty, over the cache limit or
    shorter or longer than an announced length. */
std::shared_ptr<juce::MemoryBlock> readAudioBody (juce::InputStream& body, const std::function<bool()>& isCancelled);

/** The number of preview downloads running in the process. */
int activeAudioDownloads();

/** Waits (polling every 10 ms) until fewer than three downloads run and takes a slot; false,
    without a slot, when isCancelled says so while waiting. */
bool takeAudioDownloadSlot (const std::function<bool()>& isCancelled);

/** Gives back a slot taken by takeAudioDownloadSlot. */
void releaseAudioDownloadSlot();

/** Empties both caches, so that each test starts from a known state. */
void clearCachesForTesting();

} // namespace talvoren::media_cache_detail

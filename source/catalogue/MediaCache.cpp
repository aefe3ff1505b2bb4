/*
 * Keeps two process-wide, bounded caches, one of downloaded artwork images and one of audio
 * preview bodies, and downloads whatever is missing. fetchImage builds a key from the URL and the
 * drawn side and looks it up. On a miss it goes through fetchImageOnce, so concurrent fetches of
 * one key share a single download, which is read against a deadline, checked by its header,
 * decoded, scaled and stored. fetchAudio looks up the audio cache, takes one of a few process-wide
 * download slots, reads the body chunk by chunk while honouring cancellation, and stores it. Each
 * cache is a function-local static guarded by its own lock, and both evict the smallest key first
 * because std::map keeps its entries in key order.
 */
#include "MediaCache.h"

#include "FileSaving.h"
#include "ImageDecodingCheck.h"
#include "ImageHeader.h"
#include "MediaCacheDetail.h"
#include "RequestStreams.h"

#include <atomic>
#include <chrono>
#include <map>
#include <new>

namespace talvoren
{
namespace media_cache_detail
{
namespace
{
constexpr int imageConnectionTimeoutMs = 10000;
constexpr int audioConnectionTimeoutMs = 15000;
constexpr int mediaRedirectsToFollow = 5;
// The size of each read buffer in readAudioBody, and so how often cancellation is tested: once per
// 32 KiB.
constexpr int audioChunkBytes = 32768;
constexpr int slotPollIntervalMs = 10;

// imageCacheBytes stays equal to the sum of imageBytes over the entries; storeImage and
// clearCachesForTesting keep it so.
struct ImageCache
{
    ImageCache()
    {
        // JUCE's leak counters for images are made on first use; making them here, before this
        // cache is complete, lets them outlive it, so the entries released at exit are not
        // reported as leaks.
        juce::Image primer (juce::Image::ARGB, 1, 1, false);
    }

    juce::CriticalSection imageCacheLock;
    std::map<juce::String, juce::Image> imageCache;
    juce::int64 imageCacheBytes = 0;  // only under imageCacheLock
};

// A fetch under way, and what the fetches of the same key that wait for it receive.
struct FetchInFlight
{
    // A manual-reset event: once signalled it stays signalled, so every waiter passes, including
    // one that starts waiting after the signal.
    juce::WaitableEvent done { true };
    // Written by the first fetch before done is signalled; waiters read it only after their wait
    // returns.
    juce::Image result;
};

struct FetchesInFlight
{
    juce::CriticalSection lock;
    // A key is present only while its first fetch runs. The shared_ptr keeps a FetchInFlight alive
    // for its waiters after the entry is erased.
    std::map<juce::String, std::shared_ptr<FetchInFlight>> fetches;
};

struct AudioCache
{
    AudioCache()
    {
        juce::MemoryBlock primer (1);  // see ImageCache
    }

    juce::CriticalSection audioCacheLock;
    // Blocks are shared, so one evicted here stays alive for any caller still holding it.
    std::map<juce::String, std::shared_ptr<juce::MemoryBlock>> audioCache;
    juce::int64 audioCacheBytes = 0;  // only under audioCacheLock
};

// Constructed on first call; C++ makes that initialisation thread-safe.
ImageCache& images()
{
    static ImageCache cache;
    return cache;
}

FetchesInFlight& imageFetchesInFlight()
{
    static FetchesInFlight fetches;
    return fetches;
}

AudioCache& audio()
{
    static AudioCache cache;
    return cache;
}

std::atomic<int>& artworkFetchDeadline()
{
    static std::atomic<int> milliseconds { artworkFetchDeadlineMs };
    return milliseconds;
}

std::atomic<int>& activeAudioDownloadCounter()
{
    // Raised only by takeAudioDownloadSlot and lowered only by releaseAudioDownloadSlot.
    static std::atomic<int> activeAudioDownloads { 0 };
    return activeAudioDownloads;
}

// Gives the slot back on every way out of a fetch, an exception included.
struct AudioDownloadSlot
{
    ~AudioDownloadSlot() { releaseAudioDownloadSlot(); }
};

// status is reset so that a request which never reports one reads as a failure in isSuccess.
// openRequestStream writes it through the pointer, so the caller's int must outlive the opening.
juce::URL::InputStreamOptions mediaOptions (int timeoutMs, const char* accept, int& status)
{
    status = 0;
    return juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
               .withConnectionTimeoutMs (timeoutMs)
               .withNumRedirectsToFollow (mediaRedirectsToFollow)
               .withStatusCode (&status)
               .withExtraHeaders (accept);
}

bool isSuccess (int status)
{
    // Only 2xx counts: a redirect still unresolved after five hops is a failure.
    return status >= 200 && status <= 299;
}

template <typename Map>
std::vector<juce::String> keysOf (const Map& map)
{
    // The map iterates in key order, so the keys come back sorted.
    std::vector<juce::String> keys;

    for (const auto& entry : map)
        keys.push_back (entry.first);

    return keys;
}
} // namespace

juce::Image findImage (const juce::String& key)
{
    auto& cache = images();
    const juce::ScopedLock lock (cache.imageCacheLock);
    auto found = cache.imageCache.find (key);
    // A juce::Image copy is reference-counted, so the caller shares the cached pixels.
    return found != cache.imageCache.end() ? found->second : juce::Image();
}

void storeImage (const juce::String& key, const juce::Image& image)
{
    // Measured before taking the lock. Evicting everything still would not make room for an image
    // over the whole bound, so it is dropped here.
    const auto size = imageBytes (image);

    if (size > maxCachedImageBytes)
        return;

    auto& cache = images();
    const juce::ScopedLock lock (cache.imageCacheLock);

    // A duplicate key keeps the entry already held; the new image is discarded and the byte total
    // is unchanged.
    if (cache.imageCache.count (key) != 0)
        return;

    // begin() is the smallest key. For example, with 7 MiB held, adding a 2 MiB image removes
    // entries until the total is at most 6 MiB. The loop always ends because an empty cache fits
    // any image that passed the first test.
    while (! cache.imageCache.empty()
           && (cache.imageCache.size() >= maxCachedImages || cache.imageCacheBytes + size > maxCachedImageBytes))
    {
        cache.imageCacheBytes -= imageBytes (cache.imageCache.begin()->second);
        cache.imageCache.erase (cache.imageCache.begin());
    }

    cache.imageCache.emplace (key, image);
    cache.imageCacheBytes += size;
}

juce::int64 cachedImageBytes()
{
    auto& cache = images();
    const juce::ScopedLock lock (cache.imageCacheLock);
    return cache.imageCacheBytes;
}

juce::int64 imageBytes (const juce::Image& image)
{
    if (! image.isValid())
        return 0;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // Counts the padding at the end of each row. For example, a 100×100 ARGB image with a 400-byte
    // stride takes 40000 bytes.
    return (juce::int64) pixels.lineStride * image.getHeight();
}

juce::Image scaledToDrawnSquare (const juce::Image& image, int drawnSide)
{
    if (drawnSide <= 0 || ! image.isValid())
        return image;

    // For a 600×400 image, side is 400 and the square centred at (300, 200) spans x 100 to 500.
    // target never exceeds side, so nothing is scaled up.
    const auto side = juce::jmin (image.getWidth(), image.getHeight());
    const auto square = juce::Rectangle<int> (side, side).withCentre (image.getBounds().getCentre());
    const auto target = juce::jmin (side, drawnSide);

    // A clipped image shares the whole image's pixels; a copy lets those go.
    auto scaled = image.getClippedImage (square).createCopy();

    // Halving first averages every pixel into the result, where one step from a large cover to
    // a small square would skip most of them.
    while (scaled.getWidth() / 2 >= target)
        scaled = scaled.rescaled (scaled.getWidth() / 2, scaled.getHeight() / 2, juce::Graphics::highResamplingQuality);

    // After halving, a 1200-wide square with target 100 stands at 150, because 600 and 300 were
    // halved and 75 would fall below 100. This last step takes it from 150 to 100.
    if (scaled.getWidth() != target)
        scaled = scaled.rescaled (target, target, juce::Graphics::highResamplingQuality);

    return scaled;
}

juce::Image fetchImageOnce (const juce::String& key, const std::function<juce::Image()>& fetch)
{
    auto& inFlight = imageFetchesInFlight();
    std::shared_ptr<FetchInFlight> own, other;

    {
        const juce::ScopedLock lock (inFlight.lock);

        // The first caller for a key registers its own entry; any later caller of the same key
        // takes the existing one instead.
        if (auto found = inFlight.fetches.find (key); found != inFlight.fetches.end())
            other = found->second;
        else
            inFlight.fetches.emplace (key, own = std::make_shared<FetchInFlight>());
    }

    if (other != nullptr)
    {
        // Waits outside the lock. When the first fetch threw, result is still a null image.
        other->done.wait();
        return other->result;
    }

    // The waiting fetches hear of the end on every way out, an exception included.
    struct Finish
    {
        // The entry is erased before the signal, so a caller arriving after that runs a fetch of
        // its own, which first looks in the cache.
        ~Finish()
        {
            {
                const juce::ScopedLock lock (fetches.lock);
                fetches.fetches.erase (key);
            }

            fetch.done.signal();
        }

        FetchesInFlight& fetches;
        // Refers to fetchImageOnce's argument, which lives until after finish is destroyed.
        const juce::String& key;
        FetchInFlight& fetch;
    } finish { inFlight, key, *own };

    // An exception from fetch reaches only this caller; the waiters see a null result.
    own->result = fetch();
    return own->result;
}

std::optional<juce::MemoryBlock> readImageBody (juce::InputStream& body)
{
    return readBoundedBody (body, maxImageBodyBytes);
}

juce::Image decodeArtwork (const juce::MemoryBlock& body)
{
    // The header is read before any decoding. A 5000×300 body is refused here, as is one with a
    // zero side.
    const auto size = declaredImageSize (body.getData(), body.getSize());

    if (! size.has_value()
        || size->width < 1 || size->width > maxArtworkSide
        || size->height < 1 || size->height > maxArtworkSide)
        return {};

    // A body that passes is decoded twice: once by this check and again by loadFrom, which makes
    // the image.
    if (! decodesWithoutError (size->format, body.getData(), body.getSize()))
        return {};

    return juce::ImageFileFormat::loadFrom (body.getData(), body.getSize());
}

std::vector<juce::String> cachedImageKeys()
{
    auto& cache = images();
    const juce::ScopedLock lock (cache.imageCacheLock);
    return keysOf (cache.imageCache);
}

std::shared_ptr<juce::MemoryBlock> findAudio (const juce::String& key)
{
    auto& cache = audio();
    const juce::ScopedLock lock (cache.audioCacheLock);
    auto found = cache.audioCache.find (key);
    return found != cache.audioCache.end() ? found->second : nullptr;
}

std::shared_ptr<juce::MemoryBlock> storeAudio (const juce::String& key, std::shared_ptr<juce::MemoryBlock> block)
{
    auto& cache = audio();
    const juce::ScopedLock lock (cache.audioCacheLock);

    // The block passed in is dropped and the one already held is returned.
    if (auto found = cache.audioCache.find (key); found != cache.audioCache.end())
        return found->second;

    const auto size = (juce::int64) block->getSize();

    // Only bytes are bounded here, not the number of entries. readAudioBody never yields more than
    // maxCachedAudioBytes, so a block from fetchAudio fits once the loop ends.
    while (! cache.audioCache.empty() && cache.audioCacheBytes + size > maxCachedAudioBytes)
    {
        cache.audioCacheBytes -= (juce::int64) cache.audioCache.begin()->second->getSize();
        cache.audioCache.erase (cache.audioCache.begin());
    }

    cache.audioCache.emplace (key, block);
    cache.audioCacheBytes += size;
    return block;
}

std::vector<juce::String> cachedAudioKeys()
{
    auto& cache = audio();
    const juce::ScopedLock lock (cache.audioCacheLock);
    return keysOf (cache.audioCache);
}

juce::int64 cachedAudioBytes()
{
    auto& cache = audio();
    const juce::ScopedLock lock (cache.audioCacheLock);
    return cache.audioCacheBytes;
}

std::shared_ptr<juce::MemoryBlock> readAudioBody (juce::InputStream& body, const std::function<bool()>& isCancelled)
{
    // The block's size is its capacity; used counts the bytes actually copied into it.
    auto block = std::make_shared<juce::MemoryBlock>();
    size_t used = 0;
    juce::HeapBlock<char> chunk (audioChunkBytes);

    // A stream already exhausted leaves the block empty, and the function returns null below.
    if (! body.isExhausted())
    {
        for (;;)
        {
            if (isCancelled())
                return nullptr;

            int filled = 0;

            // Fills the chunk completely unless a read returns nothing or fails.
            while (filled < audioChunkBytes)
            {
                auto got = body.read (chunk + filled, audioChunkBytes - filled);

                if (got <= 0)
                    break;

                filled += got;
            }

            // A chunk with no bytes means the body ended or a read failed.
            if (filled < 1)
                break;

            // Tested before appending, so no more than the limit is ever held for one preview.
            if ((juce::int64) used + filled > maxCachedAudioBytes)
                return nullptr;

            // The block grows by doubling: growing it chunk by chunk copies the whole body again
            // for every chunk wherever the allocator moves it (64 MiB in 32 KiB chunks: 64 GB).
            if (used + (size_t) filled > block->getSize())
                block->setSize (juce::jmin ((size_t) maxCachedAudioBytes,
                                            juce::jmax (used + (size_t) filled, block->getSize() * 2)), false);

            block->copyFrom (chunk, (int) used, (size_t) filled);
            used += (size_t) filled;

            if (body.isExhausted())
                break;
        }
    }

    // Trims the spare capacity left by doubling, so the size matches the data.
    block->setSize (used);

    if (isCancelled() || block->isEmpty())
        return nullptr;

    // getTotalLength is negative when the response announced no length.
    const auto announced = body.getTotalLength();

    // For example, 1000 bytes read against an announced 2000 means a truncated body.
    if (announced >= 0 && (juce::int64) block->getSize() != announced)
        return nullptr;

    // Without a length, a connection that broke mid-body would otherwise pass as a whole preview
    // and stay in the cache cut short.
    if (announced < 0 && ! endedCleanly (body))
        return nullptr;

    return block;
}

int activeAudioDownloads()
{
    return activeAudioDownloadCounter().load();
}

// If another thread changes the counter between the load and the exchange, the exchange fails and
// the loop tries again. Cancellation is tested only when no slot was gained.
bool takeAudioDownloadSlot (const std::function<bool()>& isCancelled)
{
    auto& active = activeAudioDownloadCounter();

    for (;;)
    {
        auto seen = active.load();

        if (seen < maxAudioDownloads && active.compare_exchange_strong (seen, seen + 1))
            return true;

        if (isCancelled())
            return false;

        juce::Thread::sleep (slotPollIntervalMs);
    }
}

void releaseAudioDownloadSlot()
{
    activeAudioDownloadCounter().fetch_sub (1);
}

void setArtworkFetchDeadlineForTesting (int milliseconds)
{
    // Affects fetches that start afterwards, because each one reads the deadline once when it
    // begins.
    artworkFetchDeadline() = milliseconds > 0 ? milliseconds : artworkFetchDeadlineMs;
}

// Each cache is cleared under its own lock, never both at once.
void clearCachesForTesting()
{
    {
        auto& cache = images();
        const juce::ScopedLock lock (cache.imageCacheLock);
        cache.imageCache.clear();
        cache.imageCacheBytes = 0;
    }

    auto& cache = audio();
    const juce::ScopedLock lock (cache.audioCacheLock);
    cache.audioCache.clear();
    cache.audioCacheBytes = 0;
}

} // namespace media_cache_detail

juce::Image fetchImage (const juce::URL& url, int drawnSide)
{
    using namespace media_cache_detail;

    // An empty address has nothing to fetch.
    if (url.toString (false).isEmpty())
        return {};

    // The URL alone names the whole image; each drawn side has an entry of its own.
    const auto key = url.toString (true) + (drawnSide > 0 ? " @" + juce::String (drawnSide) : juce::String());

    // Cache hits skip the in-flight map and its lock.
    if (auto cached = findImage (key); cached.isValid())
        return cached;

    // The lambda captures by reference and runs on this thread, and only when this call is the
    // first for the key.
    return fetchImageOnce (key, [&]() -> juce::Image
    {
        // Another fetch may have cached it just before this one began.
        if (auto cached = findImage (key); cached.isValid())
            return cached;

        // Measured from the start of this attempt, so connecting and reading both count against
        // it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (artworkFetchDeadline().load());
        int status = 0;
        auto stream = openRequestStream (url, mediaOptions (imageConnectionTimeoutMs, "Accept: image/*\r\n", status), deadline);

        if (stream == nullptr || ! isSuccess (status))
            return {};

        auto body = readImageBody (*stream);
        // A read that the deadline cut short holds only the start of the body, if anything.
        const auto cutOff = std::chrono::steady_clock::now() >= deadline;
        // Closing the stream before decoding frees the connection and ends its deadline watch.
        stream.reset();

        if (! body.has_value() || cutOff)
            return {};

        try
        {
            // Decoding and scaling may run out of memory on a large cover; bad_alloc turns that
            // into a null image.
            auto image = scaledToDrawnSquare (decodeArtwork (*body), drawnSide);
            body.reset();

            // Null images are never stored, so a failed fetch is tried again on the next call.
            if (image.isValid())
                storeImage (key, image);

            return image;
        }
        catch (const std::bad_alloc&)
        {
            return {};
        }
    });
}

std::shared_ptr<juce::MemoryBlock> fetchAudio (const juce::URL& url, const std::function<bool()>& isCancelled)
{
    using namespace media_cache_detail;

    if (url.toString (false).isEmpty() || isCancelled())
        return nullptr;

    const auto key = url.toString (true);

    if (auto cached = findAudio (key))
        return cached;

    // The slot is taken only after a cache miss, so cached previews never wait for one.
    if (! takeAudioDownloadSlot (isCancelled))
        return nullptr;

    // Declared only after a slot was taken, so a failed or cancelled take never releases one.
    const AudioDownloadSlot slot;

    try
    {
        // Tested again because waiting for a slot may have taken a while.
        if (isCancelled())
            return nullptr;

        int status = 0;
        // Unlike artwork, there is no overall deadline here: only the connection time-out and
        // isCancelled bound the download.
        auto stream = openRequestStream (url, mediaOptions (audioConnectionTimeoutMs, "Accept: audio/*\r\n", status));

        if (stream == nullptr || ! isSuccess (status))
            return nullptr;

        auto block = readAudioBody (*stream, isCancelled);

        if (block == nullptr)
            return nullptr;

        // Returns the block another fetch cached meanwhile, if there is one.
        return storeAudio (key, std::move (block));
    }
    catch (const std::bad_alloc&)
    {
        // A preview too large for the memory at hand is simply not there.
        return nullptr;
    }
}

} // namespace talvoren

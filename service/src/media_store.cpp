/*
 * Each public getter names its media with a kind prefix and a key, then hands cached a function
 * that renders and encodes it. cached keeps results in a map held under byteLimit by dropping the
 * oldest insertions first. A failed encoder gives empty text, which is returned as null and never
 * stored, so a later request tries again.
 */
#include "media_store.h"

#include "audio_encoding.h"
#include "images.h"
#include "zip_writer.h"

namespace talvoren::service
{
MediaStore::MediaStore (std::size_t limit) : byteLimit (limit) {}

template <typename Make>
Bytes MediaStore::cached (const std::string& key, Make make)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        auto it = entries.find (key);
        if (it != entries.end())
            return it->second;
    }

    // Made outside the lock; two requests that miss together both make it, and the first kept wins.
    std::string made = make();
    if (made.empty())
        return nullptr;
    auto bytes = std::make_shared<const std::string> (std::move (made));

    std::lock_guard<std::mutex> guard (lock);
    auto it = entries.find (key);
    if (it != entries.end())
        return it->second;
    // Evicts in insertion order until the new entry fits. With a limit of 100, entries of 50 then
    // 30 held, and 40 arriving, the 50 goes and 70 bytes remain. An entry bigger than the limit
    // empties the store and is kept anyway.
    while (! insertionOrder.empty() && bytesHeld + bytes->size() > byteLimit)
    {
        auto oldest = entries.find (insertionOrder.front());
        bytesHeld -= oldest->second->size();
        entries.erase (oldest);
        insertionOrder.pop_front();
    }
    entries[key] = bytes;
    insertionOrder.push_back (key);
    bytesHeld += bytes->size();
    return bytes;
}

Bytes MediaStore::previewMp3 (const Sample& sample)
{
    return cached ("mp3:" + sample.clip.cacheKey(),
                   [&] { return encodeMp3 (renderClip (sample.clip, sampleRate), 128); });
}

Bytes MediaStore::sampleWav (const Sample& sample)
{
    return cached ("wav:" + sample.clip.cacheKey(), [&] { return encodeWav (renderClip (sample.clip, sampleRate)); });
}

Bytes MediaStore::artwork (const Pack& pack, bool jpeg)
{
    auto key = std::string (jpeg ? "jpg:" : "png:") + std::to_string (pack.artworkSeed);
    return cached (key, [&] {
        auto image = makeArtwork (pack.artworkSeed, artworkSize);
        return jpeg ? encodeJpeg (image, 85) : encodePng (image);
    });
}

Bytes MediaStore::packArchive (const Catalogue& catalogue, const Pack& pack)
{
    return cached ("zip:" + std::to_string (pack.id), [&] {
        std::vector<std::pair<std::string, std::string>> files;
        for (auto index : pack.samples)
        {
            const auto& sample = catalogue.samples[index];
            // Called inside the make function, which runs outside the lock, so this nested cached
            // call does not block on the same mutex. One failed sample makes the whole archive
            // fail.
            auto wav = sampleWav (sample);
            if (wav == nullptr)
                return std::string();
            files.emplace_back (pack.slug + "/" + sample.fileName, *wav);
        }
        return makeStoredZip (files);
    });
}
} // namespace talvoren::service

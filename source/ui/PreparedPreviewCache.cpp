/*
 * Keeps a small mutex-guarded list of prepared previews, least recently used first, where
 * PreviewKey::matches treats sync tempos within one render step as the same key. contains() moves
 * a hit to the most recent end, find() reads without reordering, and take() hands the entry out
 * and removes it. store() first removes any entry with a matching key, then drops the oldest until
 * the count and byte bounds hold. clear() raises a counter, and store() refuses any preparation
 * that began before it.
 */
#include "PreparedPreviewCache.h"

#include <algorithm>
#include <cmath>

namespace talvoren
{

namespace
{
    // Counts only the decoded float samples, channels times samples times sizeof (float); a stereo
    // clip of 44100 samples with 4-byte floats comes to 2 * 44100 * 4 = 352800 bytes.
    size_t audioBytes (const TessunAudioProcessor::PreviewClip& clip)
    {
        return (size_t) clip.audio.getNumChannels() * (size_t) clip.audio.getNumSamples() * sizeof (float);
    }
}

bool PreviewKey::matches (const PreviewKey& other) const
{
    // Every field must be equal except the sync tempo, which only has to differ by less than
    // renderTempoStep.
    return url == other.url && bpm == other.bpm && isLoop == other.isLoop && isOneShot == other.isOneShot
        && semitones == other.semitones
        && std::abs (syncBpm - other.syncBpm) < TessunAudioProcessor::renderTempoStep;
}

size_t PreparedPreviewCache::bytesOf (const TessunAudioProcessor::PreparedPreview& prepared)
{
    size_t bytes = 0;

    if (prepared.source != nullptr)
        bytes += audioBytes (*prepared.source);

    // When the rendering is the source clip itself, its audio is counted once, not twice.
    if (prepared.playback != nullptr && prepared.playback != prepared.source)
        bytes += audioBytes (*prepared.playback);

    return bytes;
}

juce::int64 PreparedPreviewCache::generation() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return clearings;
}

std::vector<PreparedPreviewCache::Entry>::iterator PreparedPreviewCache::entryFor (const PreviewKey& key)
{
    return std::find_if (entries.begin(), entries.end(), [&key] (const Entry& e) { return e.key.matches (key); });
}

size_t PreparedPreviewCache::heldBytes() const
{
    size_t held = 0;

    for (const auto& entry : entries)
        held += entry.bytes;

    return held;
}

bool PreparedPreviewCache::contains (const PreviewKey& key)
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = entryFor (key);

    if (found == entries.end())
        return false;

    // Moves the hit to the end and keeps the others in order: [A, B, C] with A found becomes [B,
    // C, A].
    std::rotate (found, found + 1, entries.end());
    return true;
}

TessunAudioProcessor::PreparedPreview PreparedPreviewCache::find (const PreviewKey& key) const
{
    const std::lock_guard<std::mutex> lock (mutex);

    // Leaves the order untouched, so a lookup here is not a use; returns an empty preview when
    // nothing matches.
    for (const auto& entry : entries)
        if (entry.key.matches (key))
            return entry.prepared;

    return {};
}

TessunAudioProcessor::PreparedPreview PreparedPreviewCache::take (const PreviewKey& key)
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = entryFor (key);

    if (found == entries.end())
        return {};

    auto prepared = std::move (found->prepared);
    entries.erase (found);
    return prepared;
}

void PreparedPreviewCache::store (const PreviewKey& key, TessunAudioProcessor::PreparedPreview prepared,
                                  juce::int64 generationAtStart)
{
    if (prepared.source == nullptr || prepared.playback == nullptr)
        return;

    const auto bytes = bytesOf (prepared);
    std::vector<Entry> dropped;

    {
        const std::lock_guard<std::mutex> lock (mutex);

        // A clear() since the preparation began means it was made at an old tempo or pitch; a
        // preview bigger than the whole bound could never fit.
        if (generationAtStart != clearings || bytes > maxBytes)
            return;

        const auto drop = [&] (std::vector<Entry>::iterator entry)
        {
            dropped.push_back (std::move (*entry));
            return entries.erase (entry);
        };

        // Leaves at most one entry per key, and frees its bytes before the bounds are checked.
        for (auto entry = entries.begin(); entry != entries.end();)
            entry = entry->key.matches (key) ? drop (entry) : entry + 1;

        // Evicts from the front until a slot is free and the new bytes fit; with three entries
        // held, one goes even when the bytes would fit. heldBytes() is summed again on each pass.
        while (! entries.empty() && (entries.size() >= capacity || heldBytes() + bytes > maxBytes))
            drop (entries.begin());

        entries.push_back ({ key, std::move (prepared), bytes });
    }
    // The clips dropped are freed here, outside the lock.
}

void PreparedPreviewCache::clear()
{
    std::vector<Entry> dropped;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Any store() still carrying the old count is now refused.
        ++clearings;
        dropped.swap (entries);
    }
    // The clips are freed here, outside the lock.
}

size_t PreparedPreviewCache::bytes() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return heldBytes();
}

} // namespace talvoren

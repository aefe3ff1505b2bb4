#include "PreparedPreviewCache.h"

#include <cmath>

namespace talvoren
{

bool PreviewKey::matches (const PreviewKey& other) const
{
    return url == other.url && bpm == other.bpm && isLoop == other.isLoop && isOneShot == other.isOneShot
        && semitones == other.semitones
        && std::abs (syncBpm - other.syncBpm) < TessunAudioProcessor::renderTempoStep;
}

juce::int64 PreparedPreviewCache::generation() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return clearings;
}

bool PreparedPreviewCache::contains (const PreviewKey& key) const
{
    return find (key).source != nullptr;
}

TessunAudioProcessor::PreparedPreview PreparedPreviewCache::find (const PreviewKey& key) const
{
    const std::lock_guard<std::mutex> lock (mutex);

    for (const auto& entry : entries)
        if (entry.key.matches (key))
            return entry.prepared;

    return {};
}

void PreparedPreviewCache::store (const PreviewKey& key, TessunAudioProcessor::PreparedPreview prepared,
                                  juce::int64 generationAtStart)
{
    if (prepared.source == nullptr || prepared.playback == nullptr)
        return;

    const std::lock_guard<std::mutex> lock (mutex);

    if (generationAtStart != clearings)
        return;

    entries.erase (std::remove_if (entries.begin(), entries.end(), [&key] (const Entry& e) { return e.key.matches (key); }),
                   entries.end());
    entries.push_back ({ key, std::move (prepared) });

    if (entries.size() > capacity)
        entries.erase (entries.begin(), entries.begin() + (std::ptrdiff_t) (entries.size() - capacity));
}

void PreparedPreviewCache::clear()
{
    std::vector<Entry> dropped;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++clearings;
        dropped.swap (entries);
    }
    // The clips are freed here, outside the lock.
}

} // namespace talvoren

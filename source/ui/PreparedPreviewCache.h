#pragma once

#include "processor/TessunAudioProcessor.h"

#include <mutex>
#include <vector>

namespace talvoren
{

/** What a preview is prepared from and for: the sound's file and kind, and the tempo and pitch
    it is rendered at. */
struct PreviewKey
{
    juce::URL url;
    double bpm = 0.0;
    bool isLoop = false;
    bool isOneShot = false;
    double syncBpm = 0.0;
    int semitones = 0;

    /** The same sound, kind and pitch at a tempo the processor would not render again for. */
    bool matches (const PreviewKey& other) const;
};

/** Previews prepared ahead for the rows after the one that plays, so that a click or an arrow
    key on one of them starts without a render. Holds at most three, and at most maxBytes of
    audio between them: the least recently used go first, and one bigger than the whole bound is
    not kept. The preview that plays is the processor's: a click takes its entry out, so it
    neither counts against the bound nor is ever dropped by it. Any thread. A tempo or pitch
    change clears it, and a preparation that began before the clearing is not stored. */
class PreparedPreviewCache
{
public:
    static constexpr size_t capacity = 3;

    /** A preview of normal length is a few MiB (a 30 s stereo clip at 44.1 kHz is 10 MiB, twice
        that with its rendering), so this keeps the next two rows of an ordinary page. */
    static constexpr size_t maxBytes = 48 * 1024 * 1024;

    /** Only previews up to this decoded length are prepared ahead; a longer one only when it is
        clicked, so that a page of long previews costs no decoding before anyone asks for it. */
    static constexpr double longestPreparedAheadSeconds = 120.0;

    /** The audio an entry holds: its source, and its rendering when that is another clip. */
    static size_t bytesOf (const TessunAudioProcessor::PreparedPreview& prepared);

    /** Counts the clearings; a preparation takes it when it begins and hands it to store(). */
    juce::int64 generation() const;

    /** True when this preview is prepared; asking counts as a use, which keeps it longest. */
    bool contains (const PreviewKey& key);
    TessunAudioProcessor::PreparedPreview find (const PreviewKey& key) const;

    /** find(), with the entry handed over: it leaves the cache. */
    TessunAudioProcessor::PreparedPreview take (const PreviewKey& key);

    void store (const PreviewKey& key, TessunAudioProcessor::PreparedPreview prepared, juce::int64 generationAtStart);
    void clear();

    /** What the entries hold between them, by bytesOf(). */
    size_t bytes() const;

private:
    struct Entry
    {
        PreviewKey key;
        TessunAudioProcessor::PreparedPreview prepared;
        size_t bytes = 0;
    };

    // Both with the lock held.
    std::vector<Entry>::iterator entryFor (const PreviewKey& key);
    size_t heldBytes() const;

    mutable std::mutex mutex;
    std::vector<Entry> entries;   // least recently used first
    juce::int64 clearings = 0;
};

} // namespace talvoren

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
    key on one of them starts without a render. Holds at most three, the newest kept; any
    thread. A tempo or pitch change clears it, and a preparation that began before the clearing
    is not stored. */
class PreparedPreviewCache
{
public:
    static constexpr size_t capacity = 3;

    /** Counts the clearings; a preparation takes it when it begins and hands it to store(). */
    juce::int64 generation() const;

    bool contains (const PreviewKey& key) const;
    TessunAudioProcessor::PreparedPreview find (const PreviewKey& key) const;
    void store (const PreviewKey& key, TessunAudioProcessor::PreparedPreview prepared, juce::int64 generationAtStart);
    void clear();

private:
    struct Entry
    {
        PreviewKey key;
        TessunAudioProcessor::PreparedPreview prepared;
    };

    mutable std::mutex mutex;
    std::vector<Entry> entries;   // oldest first
    juce::int64 clearings = 0;
};

} // namespace talvoren

/*
 * Builds the whole catalogue from one seed. Every choice comes from a single Random in a fixed
 * order, so the same settings give the same catalogue. A first pass creates each pack with its
 * title, genre, label, tempo and key plan, and instrument set. A second pass fills each pack with
 * its share of samples. Each sample's clip recipe, key, title, cost and waveform are derived from
 * its pack's plan, then the pack's price and preview sample are set. The id-to-index maps are
 * filled as items are added. Finally the vocabulary's tempo range is narrowed to the tempos
 * actually used.
 */
#include "catalogue.h"

#include "clip_events.h"
#include "random.h"
#include "text_util.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace talvoren::service
{
namespace
{
struct GenreTempo
{
    int low;
    int high;
    // Drumless genres seed their packs with pads and strings instead of drums.
    bool drumless;  // leans on pads and strings rather than beats
};

// In the order of the genre vocabulary.
const GenreTempo genreTempos[] = { { 118, 124, false }, { 118, 124, false }, { 125, 138, false },
                                   { 84, 96, false },   { 130, 150, false }, { 170, 176, false },
                                   { 70, 90, false },   { 60, 100, true },   { 96, 124, false },
                                   { 64, 100, false },  { 60, 120, true },   { 130, 136, false },
                                   { 88, 100, false },  { 80, 140, false } };

struct InstrumentWords
{
    std::vector<const char*> loopNouns;
    std::vector<const char*> shotNouns;  // indexed by the one-shot voice
};

const InstrumentWords& wordsFor (Instrument instrument)
{
    // Indexed by the Instrument value, so it needs one entry per instrument, in enumeration order.
    static const std::vector<InstrumentWords> table = {
        { { "Drum Loop", "Top Loop", "Groove", "Beat" }, { "Kick", "Snare", "Clap", "Hat", "Rim", "Tom" } },
        { { "Perc Loop", "Shaker Loop", "Conga Groove" }, { "Conga", "Shaker" } },
        { { "Bassline", "Bass Loop" }, { "Bass Hit", "Sub" } },
        { { "Synth Arp", "Lead Loop", "Arp" }, { "Synth Stab", "Lead Shot" } },
        { { "EP Chords", "Keys Loop", "Chords" }, { "Chord Stab", "Keys Hit" } },
        { { "Guitar Riff", "Guitar Loop" }, { "Guitar Chord", "Pluck" } },
        { { "Vocal Phrase", "Vocal Chop Loop" }, { "Vocal Chop", "Vocal Hit" } },
        { { "Riser Loop", "FX Loop" }, { "Riser", "Impact" } },
        { { "String Section", "Strings Loop" }, { "String Hit", "Strings Swell" } },
        { { "Brass Stabs", "Horn Loop" }, { "Brass Stab", "Horn Hit" } },
        { { "Pad Loop", "Atmosphere" }, { "Pad Swell", "Pad Chord" } },
    };
    return table[static_cast<std::size_t> (instrument)];
}

const std::vector<const char*> descriptors = { "Dusty", "Rolling", "Warm",  "Bright", "Deep",  "Tight",
                                               "Hazy",  "Punchy",  "Soft",  "Gritty", "Lush",  "Airy",
                                               "Dark",  "Silky",   "Crisp", "Wide" };

const std::vector<const char*> packAdjectives = { "Dusty",  "Neon",     "Golden", "Midnight", "Velvet",
                                                  "Crystal", "Rusted",  "Hollow", "Solar",    "Lunar",
                                                  "Amber",  "Cobalt",   "Faded",  "Electric", "Silent",
                                                  "Wild",   "Paper",    "Molten", "Frozen",   "Distant" };

const std::vector<const char*> packNouns = { "Horizons", "Tides",   "Rituals",  "Circuits", "Gardens",
                                             "Echoes",   "Signals", "Engines",  "Harbours", "Canyons",
                                             "Lanterns", "Mirrors", "Rooms",    "Currents", "Embers",
                                             "Skylines", "Textures", "Grooves" };

bool isPitched (Instrument instrument)
{
    // Unpitched instruments get no key, a lower loop chance and shorter one-shots.
    return instrument != Instrument::drums && instrument != Instrument::percussion
           && instrument != Instrument::fx;
}

int shotVoiceCount (Instrument instrument)
{
    return static_cast<int> (wordsFor (instrument).shotNouns.size());
}

struct PackPlan
{
    std::vector<int> tempos;
    std::vector<std::pair<int, KeyQuality>> keys;
};

// Tries 50 random adjective-noun pairs, then appends increasing volume numbers until a title is
// unused. The third pack takes the fixed title if it is still free.
std::string uniquePackTitle (Random& rng, std::set<std::string>& used, std::size_t index)
{
    // One title with a non-ASCII letter keeps UTF-8 handling honest.
    if (index == 2 && used.insert ("Café Nocturne").second)
        return "Café Nocturne";
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        std::string title = std::string (rng.pick (packAdjectives)) + " " + rng.pick (packNouns);
        if (used.insert (title).second)
            return title;
    }
    for (int volume = 2;; ++volume)
    {
        std::string title = std::string (rng.pick (packAdjectives)) + " " + rng.pick (packNouns)
                            + " Vol. " + std::to_string (volume);
        if (used.insert (title).second)
            return title;
    }
}

// Shares out total with random weights from 0.6 to 1.4, taking the floor and at least 1 per part.
// The remainder is handed out round-robin, then any excess is trimmed from parts above 1. Example:
// 10 over three equal weights gives 3, 3, 3, then 4, 3, 3. parts must be at least 1.
std::vector<int> splitCounts (Random& rng, int total, int parts)
{
    std::vector<double> weights;
    double sum = 0.0;
    for (int i = 0; i < parts; ++i)
    {
        weights.push_back (rng.between (0.6, 1.4));
        sum += weights.back();
    }
    std::vector<int> counts;
    int assigned = 0;
    for (int i = 0; i < parts; ++i)
    {
        int n = std::max (1, static_cast<int> (std::floor (weights[static_cast<std::size_t> (i)] / sum * total)));
        counts.push_back (n);
        assigned += n;
    }
    for (std::size_t i = 0; assigned < total; i = (i + 1) % counts.size())
    {
        ++counts[i];
        ++assigned;
    }
    for (std::size_t i = 0; assigned > total && i < counts.size() * 8; ++i)
    {
        auto& c = counts[i % counts.size()];
        if (c > 1)
        {
            --c;
            --assigned;
        }
    }
    return counts;
}

// E.g. 1.23 with step 0.05 gives 1.25.
double roundTo (double value, double step) { return std::round (value / step) * step; }
} // namespace

const Sample* Catalogue::findSample (std::int64_t id) const
{
    auto it = sampleIndex.find (id);
    // Returns a pointer into the vector, so it stays valid only while samples is not resized.
    return it == sampleIndex.end() ? nullptr : &samples[it->second];
}

const Pack* Catalogue::findPack (std::int64_t id) const
{
    auto it = packIndex.find (id);
    return it == packIndex.end() ? nullptr : &packs[it->second];
}

Catalogue generateCatalogue (const CatalogueSettings& settings)
{
    Catalogue catalogue;
    catalogue.vocabulary = makeVocabulary();
    const auto& vocabulary = catalogue.vocabulary;

    // Adding, removing or reordering any draw in this function changes the catalogue produced from
    // every seed.
    Random rng (mixSeed (settings.seed, 0x7E55));
    int packCount = std::max (1, settings.packCount);
    // At least one sample per pack, which splitCounts needs in order to give every pack one or
    // more samples.
    int sampleCount = std::max (packCount, settings.sampleCount);
    auto counts = splitCounts (rng, sampleCount, packCount);

    std::set<std::string> usedTitles;
    std::vector<PackPlan> plans;
    for (int p = 0; p < packCount; ++p)
    {
        Pack pack;
        pack.id = p + 1;
        pack.title = uniquePackTitle (rng, usedTitles, static_cast<std::size_t> (p));
        pack.slug = slugify (pack.title);
        pack.genre = static_cast<std::size_t> (rng.between (0, static_cast<int> (vocabulary.genres.size()) - 1));
        // The first packs take the labels in order, so each label appears before labels are drawn
        // at random.
        pack.label = p < static_cast<int> (vocabulary.labels.size())
                         ? static_cast<std::size_t> (p)
                         : static_cast<std::size_t> (rng.between (0, static_cast<int> (vocabulary.labels.size()) - 1));
        pack.createdDay = rng.between (0, 1100);
        pack.purchases = rng.between (0, 2500) + rng.between (0, 2500);
        pack.artworkSeed = rng.next();
        pack.jpegArtwork = pack.id % 2 == 0;
        pack.archiveName = pack.slug + ".zip";

        const auto& tempo = genreTempos[pack.genre % std::size (genreTempos)];
        PackPlan plan;
        // Each pack plans one or two tempos from its genre's range and two keys, each minor with
        // 55% chance.
        int tempoCount = rng.between (1, 2);
        for (int i = 0; i < tempoCount; ++i)
            plan.tempos.push_back (rng.between (tempo.low, tempo.high));
        for (int i = 0; i < 2; ++i)
            plan.keys.emplace_back (rng.between (1, 12), rng.chance (0.55) ? KeyQuality::minor : KeyQuality::major);
        pack.bpm = plan.tempos.front();

        std::vector<Instrument> pool;
        for (int i = 0; i < static_cast<int> (Instrument::count); ++i)
            pool.push_back (static_cast<Instrument> (i));
        // A Fisher-Yates shuffle of all instruments.
        for (std::size_t i = pool.size(); i > 1; --i)
            std::swap (pool[i - 1], pool[static_cast<std::size_t> (rng.between (0, static_cast<int> (i) - 1))]);
        // The count of 3 to 6 includes the starting instruments. The shuffled pool fills the
        // remaining slots, skipping duplicates.
        int instrumentCount = rng.between (3, 6);
        if (tempo.drumless)
            pack.instruments = { Instrument::pads, Instrument::strings };
        else
            pack.instruments = { Instrument::drums };
        for (auto instrument : pool)
        {
            if (static_cast<int> (pack.instruments.size()) >= instrumentCount)
                break;
            if (std::find (pack.instruments.begin(), pack.instruments.end(), instrument) == pack.instruments.end())
                pack.instruments.push_back (instrument);
        }

        catalogue.packs.push_back (pack);
        plans.push_back (plan);
    }

    for (std::size_t p = 0; p < catalogue.packs.size(); ++p)
    {
        auto& pack = catalogue.packs[p];
        const auto& plan = plans[p];
        int costSum = 0;
        for (int n = 0; n < counts[p]; ++n)
        {
            Sample s;
            // Ids run consecutively from 1001 in creation order, pack by pack.
            s.id = 1001 + static_cast<std::int64_t> (catalogue.samples.size());
            s.pack = p;
            s.packId = pack.id;
            s.genre = pack.genre;
            s.label = pack.label;
            s.instrument = rng.pick (pack.instruments);
            bool unpitched = ! isPitched (s.instrument);
            s.loop = rng.chance (unpitched ? 0.55 : 0.7);

            ClipRecipe clip;
            clip.loop = s.loop;
            clip.instrument = s.instrument;
            clip.variant = static_cast<std::uint64_t> (rng.between (0, 2));
            if (s.loop)
            {
                s.bpm = rng.pick (plan.tempos);
                int roll = rng.between (0, 9);
                // A roll of 0 to 1 gives 1 bar, 2 to 5 gives 2 bars, and 6 to 9 gives 4 bars. A
                // 1-bar loop at 150 BPM or above becomes 2 bars.
                clip.bars = roll < 2 ? 1 : (roll < 6 ? 2 : 4);
                if (s.bpm >= 150.0 && clip.bars == 1)
                    clip.bars = 2;
                clip.bpm = s.bpm;
            }
            else
            {
                // Only 35% of one-shots carry a tempo; the rest keep bpm 0.
                if (rng.chance (0.35))
                    s.bpm = rng.pick (plan.tempos);
                clip.voice = rng.between (0, shotVoiceCount (s.instrument) - 1);
                double low = unpitched ? 0.25 : 0.8;
                // Lengths are 0.25 to 1.2 s for drums and percussion, 0.25 to 4.0 s for fx, and
                // 0.8 to 3.0 s for pitched instruments, rounded to 0.05 s.
                double high = s.instrument == Instrument::fx ? 4.0 : (unpitched ? 1.2 : 3.0);
                clip.seconds = roundTo (rng.between (low, high), 0.05);
                clip.bpm = s.bpm;
            }

            // Unpitched samples keep tonic 0 and leave the clip's key fields unset.
            if (unpitched)
            {
                s.quality = KeyQuality::atonal;
                s.keyText = "atonal";
            }
            else
            {
                const auto& key = rng.pick (plan.keys);
                s.tonic = key.first;
                s.quality = key.second;
                s.keyText = std::string (noteName (s.tonic)) + (s.quality == KeyQuality::minor ? " Minor" : " Major");
                clip.tonic = s.tonic;
                clip.quality = s.quality;
            }

            const auto& words = wordsFor (s.instrument);
            std::string noun = s.loop ? rng.pick (words.loopNouns)
                                      : words.shotNouns[static_cast<std::size_t> (clip.voice)];
            char number[16];
            // The number is the sample's position in its pack, giving titles such as "Warm Kick
            // 03".
            std::snprintf (number, sizeof number, "%02d", n + 1);
            s.title = std::string (rng.pick (descriptors)) + " " + noun + " " + number;
            s.fileName = s.title + ".wav";

            // Only 4-bar loops can cost 2 credits, with a 40% chance.
            s.creditCost = s.loop && clip.bars == 4 && rng.chance (0.4) ? 2 : 1;
            s.purchases = rng.between (0, 1200);
            s.createdDay = pack.createdDay + rng.between (0, 3);
            s.clip = clip;
            s.duration = std::round (clip.lengthSeconds() * 1000.0) / 1000.0;
            s.waveform = estimateClipPeaks (clip, 64);

            costSum += s.creditCost;
            // Both indices are read before push_back, so they equal the new sample's position.
            pack.samples.push_back (catalogue.samples.size());
            pack.totalDuration += s.duration;
            catalogue.sampleIndex[s.id] = catalogue.samples.size();
            catalogue.samples.push_back (std::move (s));
        }
        // 60% of the summed sample costs, rounded up and at least 1: costs of 12 give ceil(7.2) =
        // 8.
        pack.price = std::max (1, static_cast<int> (std::ceil (costSum * 0.6)));
        // The first loop previews the pack, or else the first sample; front() is safe because
        // every pack got at least one sample.
        pack.previewSample = pack.samples.front();
        for (auto index : pack.samples)
        {
            if (catalogue.samples[index].loop)
            {
                pack.previewSample = index;
                break;
            }
        }
        catalogue.packIndex[pack.id] = p;
    }

    double lowest = 1.0e9;
    double highest = 0.0;
    for (const auto& s : catalogue.samples)
    {
        // A bpm of 0 means no tempo and is left out of the range.
        if (s.bpm > 0.0)
        {
            lowest = std::min (lowest, s.bpm);
            highest = std::max (highest, s.bpm);
        }
    }
    if (highest > 0.0)
    {
        // Widens to multiples of 10: tempos 84 and 176 give 80 and 180. Without any tempo, the
        // vocabulary's defaults stay.
        catalogue.vocabulary.bpmMinimum = static_cast<int> (std::floor (lowest / 10.0) * 10.0);
        catalogue.vocabulary.bpmMaximum = static_cast<int> (std::ceil (highest / 10.0) * 10.0);
    }
    return catalogue;
}
} // namespace talvoren::service

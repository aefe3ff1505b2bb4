#pragma once

#include "clip_recipe.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace talvoren::service
{
struct Choice
{
    std::string id;
    std::string title;
};

struct Vocabulary
{
    std::vector<Choice> types;
    std::vector<Choice> keyTonics;
    std::vector<Choice> keyQualities;
    std::vector<Choice> genres;
    std::vector<Choice> instruments;  // in the order of the Instrument enumeration
    std::vector<Choice> labels;
    std::vector<Choice> sorts;
    int bpmMinimum = 40;
    int bpmMaximum = 250;
};

struct Sample
{
    std::int64_t id = 0;
    std::string title;
    std::int64_t packId = 0;
    std::size_t pack = 0;        // index into Catalogue::packs
    std::size_t genre = 0;       // index into the genres
    std::size_t label = 0;       // index into the labels
    Instrument instrument = Instrument::drums;
    bool loop = false;
    double bpm = 0.0;            // 0: no tempo
    double duration = 0.0;
    int tonic = 0;               // 1 to 12, 0 for none
    KeyQuality quality = KeyQuality::atonal;
    std::string keyText;
    int creditCost = 1;
    int purchases = 0;
    int createdDay = 0;          // days since 2022-01-01
    std::vector<float> waveform;
    ClipRecipe clip;
    std::string fileName;
};

struct Pack
{
    std::int64_t id = 0;
    std::string title;
    std::string slug;
    std::size_t genre = 0;
    std::size_t label = 0;
    std::vector<Instrument> instruments;
    std::vector<std::size_t> samples;  // indexes into Catalogue::samples
    int price = 0;                     // credits for the whole pack
    int purchases = 0;
    int createdDay = 0;
    double bpm = 0.0;                  // main tempo, used for sorting
    double totalDuration = 0.0;
    std::uint64_t artworkSeed = 0;
    bool jpegArtwork = false;
    std::size_t previewSample = 0;     // index of the sample that previews the pack
    std::string archiveName;
};

struct CatalogueSettings
{
    std::uint64_t seed = 1;
    int sampleCount = 600;
    int packCount = 36;
};

struct Catalogue
{
    Vocabulary vocabulary;
    std::vector<Pack> packs;
    std::vector<Sample> samples;

    const Sample* findSample (std::int64_t id) const;
    const Pack* findPack (std::int64_t id) const;

    std::map<std::int64_t, std::size_t> sampleIndex;
    std::map<std::int64_t, std::size_t> packIndex;
};

Vocabulary makeVocabulary();
Catalogue generateCatalogue (const CatalogueSettings& settings);

const char* noteName (int tonic);
std::string keyQualityId (KeyQuality quality);
std::string isoDate (int daysSince2022);
} // namespace talvoren::service

/*
 * Fixed filter vocabulary for the service, plus small key and date formatters. makeVocabulary
 * builds id/title pairs for sample types, the twelve key tonics, key qualities, genres,
 * instruments, labels and sort orders. noteName and keyQualityId turn stored key fields into
 * display text and id text. isoDate turns a day count into YYYY-MM-DD text.
 */
#include "catalogue.h"

#include <cstdio>

namespace talvoren::service
{
Vocabulary makeVocabulary()
{
    Vocabulary v;
    v.types = { { "loop", "Loops" }, { "oneshot", "One-Shots" } };

    static const char* const tonicTitles[] = { "C",     "C#/Db", "D",     "D#/Eb", "E",     "F",
                                               "F#/Gb", "G",     "G#/Ab", "A",     "A#/Bb", "B" };
    // Tonic ids are the text "1" to "12", so id "1" is C and "12" is B, the same numbering that
    // noteName reads.
    for (int i = 0; i < 12; ++i)
        v.keyTonics.push_back ({ std::to_string (i + 1), tonicTitles[i] });

    v.keyQualities = { { "1", "Major" }, { "2", "Minor" }, { "atonal", "Atonal" } };

    v.genres = { { "afro-house", "Afro House" },   { "deep-house", "Deep House" },
                 { "techno", "Techno" },           { "hip-hop", "Hip Hop" },
                 { "trap", "Trap" },               { "drum-and-bass", "Drum & Bass" },
                 { "lo-fi", "Lo-Fi" },             { "ambient", "Ambient" },
                 { "pop", "Pop" },                 { "rnb", "R&B" },
                 { "cinematic", "Cinematic" },     { "uk-garage", "UK Garage" },
                 { "reggaeton", "Reggaeton" },     { "jazz", "Jazz" } };

    v.instruments = { { "drums", "Drums" },     { "percussion", "Percussion" }, { "bass", "Bass" },
                      { "synth", "Synth" },     { "keys", "Keys" },             { "guitar", "Guitar" },
                      { "vocals", "Vocals" },   { "fx", "FX" },                 { "strings", "Strings" },
                      { "brass", "Brass" },     { "pads", "Pads" } };

    v.labels = { { "talvoren", "Talvoren" },
                 { "moss-meridian", "Moss Meridian" },
                 { "halcyon-drift", "Halcyon Drift" },
                 { "northbeam-audio-collective", "Northbeam Audio Collective" },
                 { "cinder-vale", "Cinder Vale" },
                 { "quiet-orbit", "Quiet Orbit" },
                 { "lumen-parade", "Lumen Parade" },
                 { "brass-lantern", "Brass Lantern" },
                 { "velvet-static", "Velvet Static" },
                 { "kestrel-tapes", "Kestrel Tapes" },
                 { "ochre-signal", "Ochre Signal" },
                 { "ixa", "Ixa" } };

    // "Name A-Z" is in the list on purpose: the plug-in drops alphabetical sorts from its box.
    v.sorts = { { "-purchases", "Popular" },        { "-created", "Newest" },
                { "created", "Oldest" },            { "title", "Name A-Z" },
                { "bpm", "BPM Low to High" },       { "-bpm", "BPM High to Low" },
                { "duration", "Shortest" },         { "-duration", "Longest" } };
    return v;
}

const char* noteName (int tonic)
{
    static const char* const names[] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
    // Names use sharps for C#, F# and G# but flats for Eb, Ab and Bb. Any tonic outside 1 to 12,
    // zero included, gives an empty string.
    return tonic >= 1 && tonic <= 12 ? names[tonic - 1] : "";
}

std::string keyQualityId (KeyQuality quality)
{
    switch (quality)
    {
        case KeyQuality::major: return "1";
        case KeyQuality::minor: return "2";
        // Atonal, and any value other than the three named ones, falls out of the switch to
        // "atonal".
        case KeyQuality::atonal: break;
    }
    return "atonal";
}

std::string isoDate (int days)
{
    // Civil date from a day count (days since 1970-01-01), after H. Hinnant's algorithm.
    long z = 18993L + days + 719468L;  // 2022-01-01 is day 18993
    // z counts days from 0000-03-01, and day 0 of the input is 2022-01-01. An era is a 400-year
    // block of 146097 days, floored for negative counts. Trace for days 0: z 738461, era 5, doe
    // 7976, yoe 21, doy 306, mp 10, d 1, m 1. Since m is at most 2 the year moves from 2021 to
    // 2022, giving "2022-01-01".
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March (mp 0), so February and its leap day come last in the computed
    // year.
    long mp = (5 * doy + 2) / 153;
    long d = doy - (153 * mp + 2) / 5 + 1;
    long m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
    char text[40];
    // Zero padding gives at least four year digits and two digits each for month and day.
    std::snprintf (text, sizeof text, "%04ld-%02ld-%02ld", y, m, d);
    return text;
}
} // namespace talvoren::service

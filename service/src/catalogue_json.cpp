/*
 * Turns catalogue records into the JSON objects the service answers with: the filter vocabulary,
 * samples and packs. sampleJson and packJson resolve each record's indices into the catalogue's
 * packs, samples and vocabulary lists. They build absolute media links through a MediaUrls and ask
 * the commerce functions about ownership only when an account is given. Waveform peaks are rounded
 * to three decimals on the way out.
 */
#include "catalogue_json.h"

#include "commerce.h"

#include <cmath>

namespace talvoren::service
{
namespace
{
// Each choice becomes an {"id", "title"} object, in vocabulary order; an empty vector gives an
// empty JSON array, not null.
Json choicesJson (const std::vector<Choice>& choices)
{
    Json list = Json::array();
    for (const auto& c : choices)
        list.push_back ({ { "id", c.id }, { "title", c.title } });
    return list;
}

// Each peak is widened to double, then rounded to three decimals, e.g. 0.123456f becomes 0.123 and
// 0.9996f becomes 1.
Json waveformJson (const std::vector<float>& peaks)
{
    Json list = Json::array();
    for (float p : peaks)
        list.push_back (std::round (static_cast<double> (p) * 1000.0) / 1000.0);
    return list;
}
} // namespace

// Previews are addressed by sample id with previewFormat as the extension, e.g. origin +
// "/media/previews/42.mp3" with the default format.
std::string MediaUrls::preview (const Sample& sample) const
{
    return origin + "/media/previews/" + std::to_string (sample.id) + "." + previewFormat;
}

// Artwork belongs to the pack, not the sample; jpegArtwork picks ".jpg", otherwise ".png".
std::string MediaUrls::artwork (const Pack& pack) const
{
    return origin + "/media/artwork/pack-" + std::to_string (pack.id) + (pack.jpegArtwork ? ".jpg" : ".png");
}

std::string MediaUrls::sampleDownload (const Sample& sample) const
{
    // The path ends in a slash after the id, e.g. ".../download/42/".
    return origin + "/api/v1/commerce/download/" + std::to_string (sample.id) + "/";
}

Json filtersJson (const Vocabulary& v)
{
    return { { "types", choicesJson (v.types) },
             { "key_tonics", choicesJson (v.keyTonics) },
             { "key_qualities", choicesJson (v.keyQualities) },
             { "genres", choicesJson (v.genres) },
             { "instruments", choicesJson (v.instruments) },
             { "labels", choicesJson (v.labels) },
             { "sorts", choicesJson (v.sorts) },
             { "bpm", { { "minimum", v.bpmMinimum }, { "maximum", v.bpmMaximum } } } };
}

Json sampleJson (const Catalogue& catalogue, const Sample& s, const MediaUrls& urls, const Account* account)
{
    // s.pack, s.label and s.genre are indices into catalogue.packs and the vocabulary lists and
    // are not range-checked here, while s.packId is the pack's id. A bpm of 0 or less is sent as
    // null, and "owned" is false when no account is given.
    const auto& pack = catalogue.packs[s.pack];
    const auto& v = catalogue.vocabulary;
    return { { "id", s.id },
             { "title", s.title },
             { "pack", pack.title },
             { "publisher", v.labels[s.label].title },
             { "key", s.keyText },
             { "bpm", s.bpm > 0.0 ? Json (s.bpm) : Json (nullptr) },
             { "duration", s.duration },
             { "is_loop", s.loop },
             { "owned", account != nullptr && ownsSample (*account, s) },
             { "credit_cost", s.creditCost },
             { "preview_url", urls.preview (s) },
             { "artwork_url", urls.artwork (pack) },
             { "download_url", urls.sampleDownload (s) },
             { "pack_id", s.packId },
             { "pack_slug", pack.slug },
             { "waveform", waveformJson (s.waveform) },
             { "type", s.loop ? "loop" : "oneshot" },
             { "genre", v.genres[s.genre].id },
             { "instrument", v.instruments[static_cast<std::size_t> (s.instrument)].id },
             { "created", isoDate (s.createdDay) } };
}

Json packJson (const Catalogue& catalogue, const Pack& p, const MediaUrls& urls, const Account* account)
{
    const auto& v = catalogue.vocabulary;
    // The pack borrows the sample at index p.previewSample for both its preview link and its
    // waveform.
    const auto& preview = catalogue.samples[p.previewSample];
    Json instruments = Json::array();
    for (auto instrument : p.instruments)
        instruments.push_back (v.instruments[static_cast<std::size_t> (instrument)].id);
    return { { "id", p.id },
             { "title", p.title },
             { "slug", p.slug },
             { "publisher", v.labels[p.label].title },
             { "preview_url", urls.preview (preview) },
             { "artwork_url", urls.artwork (p) },
             { "sample_count", p.samples.size() },
             { "owned_sample_count", account != nullptr ? ownedSampleCount (catalogue, p, *account) : 0 },
             { "owned", account != nullptr && ownsPack (catalogue, p, *account) },
             { "waveform", waveformJson (preview.waveform) },
             { "genre", v.genres[p.genre].id },
             { "instruments", instruments },
             { "created", isoDate (p.createdDay) } };
}
} // namespace talvoren::service

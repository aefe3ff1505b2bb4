/*
 * Serves generated audio previews and pack artwork by catalogue id. Each route takes the id and
 * file extension from the path's capture groups and answers 404 when the catalogue has no such
 * record. Otherwise it hands the media object's bytes to mediaAnswer, which turns a null result
 * into a 500 and marks a success as cacheable.
 */
#include "routes.h"

namespace talvoren::service
{
namespace
{
Answer mediaAnswer (const std::string& contentType, const Bytes& bytes)
{
    if (bytes == nullptr)
        return detailAnswer (500, "The media could not be made.");
    auto answer = bytesAnswer (contentType, *bytes);
    // Lets clients keep the bytes for an hour (3600 seconds).
    answer.headers.emplace_back ("Cache-Control", "public, max-age=3600");
    return answer;
}
} // namespace

void addMediaRoutes (Router& router, ServiceState& state)
{
    router.get (R"(/media/previews/(\d+)\.(mp3|wav))", [&state] (const RequestInfo& request) {
        long long id = 0;
        parseInt (request.pathMatches.at (0), id);
        const auto* sample = state.catalogue.findSample (id);
        if (sample == nullptr)
            return detailAnswer (404, "Not found.");
        // The extension alone picks the format: .mp3 gets the preview encoding and .wav gets the
        // sampleWav bytes.
        if (request.pathMatches.at (1) == "mp3")
            return mediaAnswer ("audio/mpeg", state.media.previewMp3 (*sample));
        return mediaAnswer ("audio/wav", state.media.sampleWav (*sample));
    });

    router.get (R"(/media/artwork/pack-(\d+)\.(png|jpg))", [&state] (const RequestInfo& request) {
        long long id = 0;
        parseInt (request.pathMatches.at (0), id);
        const auto* pack = state.catalogue.findPack (id);
        if (pack == nullptr)
            return detailAnswer (404, "Not found.");
        bool jpeg = request.pathMatches.at (1) == "jpg";
        return mediaAnswer (jpeg ? "image/jpeg" : "image/png", state.media.artwork (*pack, jpeg));
    });
}
} // namespace talvoren::service

/*
 * Implements the test-control endpoints, which read and reset what the service recorded and steer
 * how it answers. Every handler works on the shared ServiceState: the request log, the activity
 * list, fault rules, accounts and release settings. Bodies are parsed leniently through parseBody.
 * A GET listing of requests or activity can also be emptied in the same call with a clear query.
 */
#include "routes.h"

namespace talvoren::service
{
namespace
{
// True for ?clear=1 or ?clear=yes; ?clear=0, ?clear=false or no clear parameter leaves the records
// alone.
bool wantsClear (const RequestInfo& request)
{
    auto value = request.queryValue ("clear");
    return request.hasQuery ("clear") && value != "0" && value != "false";
}

// A blank body counts as an empty object; malformed JSON comes back as nlohmann's discarded value
// instead of throwing, and that value fails every is_object check below.
Json parseBody (const RequestInfo& request)
{
    if (trim (request.body).empty())
        return Json::object();
    return Json::parse (request.body, nullptr, false);
}

// The "path" of a body that names one, for the routes that act on one path's faults or on all.
std::optional<std::string> faultPathOf (const RequestInfo& request)
{
    auto body = parseBody (request);
    if (body.is_object() && body.contains ("path") && body["path"].is_string())
        return body["path"].get<std::string>();
    return std::nullopt;
}

Json accountJson (const Account& account)
{
    return { { "email", account.email },
             { "credits", account.credits },
             { "token", account.token },
             { "owned_samples", account.ownedSamples },
             { "purchased_packs", account.purchasedPacks } };
}
} // namespace

// Controls for tests: read what the service received and change how it answers. They are not
// logged and never faulted.
void addTestControlRoutes (Router& router, ServiceState& state)
{
    router.controlGet ("/__test/info", [&state] (const RequestInfo&) {
        return jsonAnswer (200, Json { { "origin", state.urls.origin },
                                       { "seed", state.options.seed },
                                       { "samples", state.catalogue.samples.size() },
                                       { "packs", state.catalogue.packs.size() },
                                       { "preview_format", state.urls.previewFormat } });
    });

    router.controlGet ("/__test/requests", [&state] (const RequestInfo& request) {
        // The answer is built before clearing, so a clearing read still returns the records it
        // removes.
        auto answer = jsonAnswer (200, Json { { "requests", state.requests.toJson (request.queryValue ("path")) } });
        if (wantsClear (request))
            state.requests.clear();
        return answer;
    });
    router.controlPost ("/__test/requests/clear", [&state] (const RequestInfo&) {
        state.requests.clear();
        return jsonAnswer (200, Json { { "cleared", true } });
    });

    router.controlPost ("/__test/fault", [&state] (const RequestInfo& request) {
        FaultRule fault;
        std::string error;
        // The rule is stored only when parseFault accepts the body; otherwise its error text
        // becomes the 400 detail.
        if (! parseFault (parseBody (request), fault, error))
            return detailAnswer (400, error);
        state.faults.set (fault);
        return jsonAnswer (200, Json { { "fault", fault.toJson() } });
    });
    router.controlGet ("/__test/faults",
                       [&state] (const RequestInfo&) { return jsonAnswer (200, Json { { "faults", state.faults.toJson() } }); });
    router.controlPost ("/__test/faults/clear", [&state] (const RequestInfo& request) {
        // A string "path" limits clearing to that path's faults; any other body, including an
        // empty one, clears them all.
        if (auto path = faultPathOf (request))
            state.faults.clear (*path);
        else
            state.faults.clear();
        return jsonAnswer (200, Json { { "faults", state.faults.toJson() } });
    });

    router.controlPost ("/__test/faults/release", [&state] (const RequestInfo& request) {
        // An absent or non-string path reaches releaseHeld as nullopt.
        state.faults.releaseHeld (faultPathOf (request));
        return jsonAnswer (200, Json { { "faults", state.faults.toJson() } });
    });

    router.controlGet ("/__test/activity", [&state] (const RequestInfo& request) {
        auto answer = jsonAnswer (200, Json { { "activity", state.activity.toJson() } });
        if (wantsClear (request))
            state.activity.clear();
        return answer;
    });

    router.controlPost ("/__test/accounts", [&state] (const RequestInfo& request) {
        auto body = parseBody (request);
        if (! body.is_object() || ! body.contains ("email") || ! body["email"].is_string()
            || ! body.contains ("password") || ! body["password"].is_string())
            return detailAnswer (400, "\"email\" and \"password\" are required.");
        // credits falls back to 0 and token to an empty string when either is missing or has the
        // wrong JSON type, so "credits": "5" gives 0.
        int credits = body.contains ("credits") && body["credits"].is_number_integer() ? body["credits"].get<int>() : 0;
        std::string token = body.contains ("token") && body["token"].is_string() ? body["token"].get<std::string>() : "";
        state.accounts.put (body["email"].get<std::string>(), body["password"].get<std::string>(), credits, token);
        // The account is read back from the store so the answer shows the stored record, including
        // its token.
        auto account = state.accounts.findByEmail (body["email"].get<std::string>());
        return jsonAnswer (200, accountJson (*account));
    });
    router.controlGet ("/__test/accounts", [&state] (const RequestInfo& request) {
        auto account = state.accounts.findByEmail (request.queryValue ("email"));
        if (! account)
            return detailAnswer (404, "No such account.");
        return jsonAnswer (200, accountJson (*account));
    });

    router.controlPost ("/__test/release", [&state] (const RequestInfo& request) {
        auto body = parseBody (request);
        if (! body.is_object())
            return detailAnswer (400, "A JSON object is expected.");
        auto release = state.release.current();
        // Each field starts from the current settings and passes that value to jsonText as its
        // fallback, so a body may set only some keys.
        release.latestVersion = jsonText (body, "latest_version", release.latestVersion);
        release.message = jsonText (body, "message", release.message);
        release.downloadUrl = jsonText (body, "download_url", release.downloadUrl);
        state.release.set (release);
        return jsonAnswer (200, Json { { "latest_version", release.latestVersion },
                                       { "message", release.message },
                                       { "download_url", release.downloadUrl } });
    });

    // Returns the service to its startup condition: logs are emptied, faults are replaced by the
    // startup set rather than by none, held requests are released, and accounts and release
    // settings are restored.
    router.controlPost ("/__test/reset", [&state] (const RequestInfo&) {
        state.requests.clear();
        state.activity.clear();
        state.faults.clear();
        state.faults.releaseHeld();
        for (const auto& fault : state.startupFaults)
            state.faults.set (fault);
        state.accounts.reset();
        state.release.reset();
        return jsonAnswer (200, Json { { "reset", true } });
    });
}
} // namespace talvoren::service

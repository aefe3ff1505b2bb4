/*
 * Answers the two endpoints the plug-in calls: a release check and activity reports. The release
 * check compares the current release against the version the caller sends. The activity route
 * records every report in shared state, authorized or not, before it decides the answer.
 */
#include "routes.h"

#include <chrono>

namespace talvoren::service
{
void addPluginRoutes (Router& router, ServiceState& state)
{
    router.get ("/api/v1/tessun/release/", [&state] (const RequestInfo& request) {
        auto release = state.release.current();
        // An upgrade is offered only when the latest version is strictly greater, so latest 1.10
        // against current 1.9 gives true; the message is sent only then and is otherwise an empty
        // string.
        bool newer = compareVersions (release.latestVersion, request.queryValue ("current_version")) > 0;
        return jsonAnswer (200, Json { { "upgrade_available", newer },
                                       { "latest_version", release.latestVersion },
                                       { "message", newer ? release.message : std::string() },
                                       { "download_url", release.downloadUrl } });
    });

    // Every report is kept, also a refused one, so tests see exactly what arrived.
    router.post ("/api/v1/tessun/activity/", [&state] (const RequestInfo& request) {
        auto account = state.accounts.findByToken (request.token());
        auto report = Json::parse (request.body, nullptr, false);
        bool parsed = ! report.is_discarded();

        // Only top-level keys are listed, so tests can check which fields a report carried.
        Json keys = Json::array();
        if (parsed && report.is_object())
            for (const auto& item : report.items())
                keys.push_back (item.key());

        auto now = std::chrono::system_clock::now().time_since_epoch();
        state.activity.add (Json { { "received_at_ms", std::chrono::duration_cast<std::chrono::milliseconds> (now).count() },
                                   { "account", account ? Json (account->email) : Json (nullptr) },
                                   { "authorized", account.has_value() },
                                   { "content_type", request.header ("Content-Type") },
                                   { "body", request.body },
                                   { "report", parsed ? report : Json (nullptr) },
                                   { "keys", keys } });

        // Authentication is checked before the body, so a bad token sent with a malformed report
        // gets the not-authenticated answer, not 400.
        if (! account)
            return notAuthenticated (request);
        if (! parsed || ! report.is_object())
            return detailAnswer (400, "The report must be a JSON object.");
        return jsonAnswer (201, Json { { "status", "recorded" } });
    });
}
} // namespace talvoren::service

/*
 * Registers the sign-in endpoint, which trades an email and password for a token, and the account
 * lookup by token. Also builds the shared 401 answer.
 */
#include "routes.h"

namespace talvoren::service
{
Answer notAuthenticated (const RequestInfo& request)
{
    // The message shows whether a token was sent but not accepted, or no Authorization header came
    // at all.
    auto answer = detailAnswer (401, request.hasHeader ("Authorization") ? "Invalid token."
                                                                         : "Authentication credentials were not provided.");
    answer.headers.emplace_back ("WWW-Authenticate", "Token");
    return answer;
}

void addAccountRoutes (Router& router, ServiceState& state)
{
    router.post ("/api-token-auth/", [&state] (const RequestInfo& request) {
        std::string email = request.formValue ("username");
        std::string password = request.formValue ("password");
        // The JSON body is read only when no form fields arrived. parse is told not to throw, and
        // each field falls back to its form value when it is missing.
        if (request.form.empty() && ! request.body.empty())
        {
            // A JSON body is accepted too, for hand-made requests.
            auto body = Json::parse (request.body, nullptr, false);
            email = jsonText (body, "username", email);
            password = jsonText (body, "password", password);
        }

        auto outcome = state.accounts.signIn (email, password);
        if (outcome.status == 200)
            return jsonAnswer (200, Json { { "token", outcome.token } });
        Json body { { "detail", outcome.detail } };
        // A 400 or 401 also carries the message in non_field_errors. A 429 adds a Retry-After
        // header taken from outcome.retryAfterSeconds.
        if (outcome.status == 400 || outcome.status == 401)
            body["non_field_errors"] = Json::array ({ outcome.detail });
        auto answer = jsonAnswer (outcome.status, body);
        if (outcome.status == 429)
            answer.headers.emplace_back ("Retry-After", std::to_string (outcome.retryAfterSeconds));
        return answer;
    });

    router.get ("/api/v1/account/", [&state] (const RequestInfo& request) {
        auto account = state.accounts.findByToken (request.token());
        if (! account)
            return notAuthenticated (request);
        return jsonAnswer (200, Json { { "email", account->email }, { "credits", account->credits } });
    });
}
} // namespace talvoren::service

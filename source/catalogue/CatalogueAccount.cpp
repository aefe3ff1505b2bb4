/*
 * Sign-in and account lookup for the catalogue client, both built on performRequest. signIn sends
 * the credentials as a form body and counts only a 2xx answer with a token as success.
 * fetchAccount sends the stored token and fills email and credits only when the answer carries
 * both.
 */
#include "CatalogueClient.h"
#include "CatalogueJson.h"

namespace talvoren
{
namespace
{
constexpr const char* credentialsRefused = "Email or password was not accepted. Please try again.";
constexpr const char* tooManyAttempts = "Too many attempts. Please wait a moment and try again.";

// The service refuses credentials with 400, 401 or 403 and throttles with 429; every other
// failure, a 2xx answer without a usable token included, reads as a connection problem.
juce::String signInFailureText (int status)
{
    if (status == 400 || status == 401 || status == 403)
        return credentialsRefused;

    if (status == 429)
        return tooManyAttempts;

    return catalogueTexts::unableToConnect;
}
} // namespace

SignInResult CatalogueClient::signIn (const juce::String& email, const juce::String& password) const
{
    SignInResult result;

    // The credentials go in the form body, which marks the request as carrying credentials, so
    // performRequest follows no redirect for it.
    const auto url = tokenAuthUrl().withParameter ("username", email)
                                   .withParameter ("password", password);

    const auto root = performRequest (url, juce::URL::ParameterHandling::inPostData,
                                      "Accept: application/json\r\n", result.status, result.error);

    result.token = propertyAsWholeString (root, "token", textLimits::token).trim();
    result.ok = result.status >= 200 && result.status <= 299 && result.token.isNotEmpty();

    // Any failure, including a 2xx answer without a usable token, gets its text from
    // signInFailureText, replacing whatever performRequest wrote.
    if (! result.ok)
        result.error = signInFailureText (result.status);

    return result;
}

AccountInfo CatalogueClient::fetchAccount() const
{
    AccountInfo result;

    const auto root = performRequest (baseUrl.getChildURL ("api/v1/account/"),
                                      juce::URL::ParameterHandling::inAddress,
                                      authorizationHeader() + "\r\n", result.status, result.error);

    // Only status 200 with both properties counts. Otherwise email and credits keep their
    // defaults, and error stays as performRequest left it, which is untouched for a parsed answer.
    result.ok = result.status == 200 && hasJsonProperty (root, "email") && hasJsonProperty (root, "credits");

    if (result.ok)
    {
        result.email = propertyAsString (root, "email", textLimits::email);
        result.credits = propertyAsCount (root, "credits");
    }

    return result;
}
} // namespace talvoren

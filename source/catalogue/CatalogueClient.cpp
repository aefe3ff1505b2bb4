#include "CatalogueClient.h"
#include "CatalogueJson.h"
#include "FileSaving.h"
#include "RequestStreams.h"

namespace talvoren
{

CatalogueClient::CatalogueClient (juce::URL serviceBaseUrl)
    : baseUrl (std::move (serviceBaseUrl))
{
}

void CatalogueClient::setToken (const juce::String& newToken) { token = newToken.trim(); }
void CatalogueClient::clearToken() { token.clear(); }
bool CatalogueClient::isSignedIn() const { return token.isNotEmpty(); }

juce::String CatalogueClient::authorizationHeader() const
{
    if (token.isEmpty())
        return {};
    return "Authorization: Token " + token;
}

juce::URL CatalogueClient::filtersUrl() const { return baseUrl.getChildURL ("api/v1/samples/search/filters/"); }
juce::URL CatalogueClient::tokenAuthUrl() const { return baseUrl.getChildURL ("api-token-auth/"); }

juce::URL CatalogueClient::sampleDownloadUrl (juce::int64 sampleId) const
{
    return baseUrl.getChildURL ("api/v1/commerce/download/" + juce::String (sampleId) + "/");
}

juce::var performRequest (const juce::URL& url,
                          juce::URL::ParameterHandling parameterHandling,
                          const juce::String& extraHeaders,
                          int& status,
                          juce::String& error)
{
    // A redirect could take the token or the password (a form body) to another origin, and its
    // answer would pass for the service's: such a request follows none, so its 3xx fails.
    const auto carriesCredentials = extraHeaders.containsIgnoreCase ("Authorization:")
                                 || parameterHandling == juce::URL::ParameterHandling::inPostData;

    status = 0;
    auto options = juce::URL::InputStreamOptions (parameterHandling)
                       .withConnectionTimeoutMs (15000)
                       .withNumRedirectsToFollow (carriesCredentials ? 0 : 3)
                       .withStatusCode (&status)
                       .withExtraHeaders (extraHeaders);

    auto stream = openRequestStream (url, options);
    if (stream == nullptr)
    {
        error = catalogueTexts::unableToConnect;
        return {};
    }

    // An answer too large to be one, or nested too deep to parse safely, is refused unread or
    // unparsed, as not JSON.
    juce::var parsed;

    if (const auto body = readBoundedBody (*stream, maxAnswerBytes))
        parsed = parseAnswerText (juce::String::createStringFromData (body->getData(), (int) body->getSize()));

    if (parsed.isVoid())
        error = status >= 400 ? catalogueTexts::serverRejected : catalogueTexts::invalidResponse;

    stream.reset();
    return parsed;
}

void addParameterIfNotEmpty (juce::URL& url, const juce::String& name, const juce::String& value)
{
    if (value.isNotEmpty())
        url = url.withParameter (name, value);
}

void addListParameter (juce::URL& url, const juce::String& name, const juce::StringArray& values)
{
    for (const auto& value : values)
        if (value.isNotEmpty())
            url = url.withParameter (name, value);
}

} // namespace talvoren

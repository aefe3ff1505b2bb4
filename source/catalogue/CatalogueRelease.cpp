#include "CatalogueClient.h"
#include "CatalogueJson.h"
#include "RequestStreams.h"

namespace talvoren
{
ReleaseInfo CatalogueClient::fetchRelease (const juce::String& currentVersion) const
{
    ReleaseInfo result;

    // The check runs signed in or not, so it carries neither the token nor an "Accept" line.
    const auto url = baseUrl.getChildURL ("api/v1/tessun/release/")
                         .withParameter ("current_version", currentVersion);

    const auto root = performRequest (url, juce::URL::ParameterHandling::inAddress, {},
                                      result.status, result.error);

    result.ok = result.status == 200 && hasJsonProperty (root, "upgrade_available");

    if (result.ok)
    {
        result.upgradeAvailable = (bool) propertyOf (root, "upgrade_available");
        result.latestVersion = propertyAsString (root, "latest_version", textLimits::version);
        result.message = propertyAsString (root, "message", textLimits::message);
        result.downloadUrl = juce::URL (propertyAsString (root, "download_url"));
    }

    return result;
}

void CatalogueClient::postActivity (const juce::var& report) const
{
    const auto text = juce::JSON::toString (report);
    const auto utf8 = text.toUTF8();
    const juce::MemoryBlock body (utf8.getAddress(), utf8.sizeInBytes() - 1);  // no terminating zero

    const auto url = baseUrl.getChildURL ("api/v1/tessun/activity/").withPOSTData (body);

    // A report must never hold its job for long: a short time-out, no redirects, and the answer
    // is not read. Naming the content type keeps JUCE from adding the form type.
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                             .withHttpRequestCmd ("POST")
                             .withConnectionTimeoutMs (2000)
                             .withNumRedirectsToFollow (0)
                             .withExtraHeaders (authorizationHeader() + "\r\nContent-Type: application/json\r\n");

    auto stream = openRequestStream (url, options);
    stream.reset();
}
} // namespace talvoren

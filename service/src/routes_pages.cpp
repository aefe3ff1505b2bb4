/*
 * Serves the few HTML pages a browser reaches from the service's links. page wraps a body in one
 * shared dark-styled document. It escapes the title it places in both <title> and <h1> but inserts
 * the body as given, so each route must escape any text it puts into that body itself.
 */
#include "routes.h"

namespace talvoren::service
{
namespace
{
// Replaces &, <, > and the double quote with entities so the text cannot open tags or end a quoted
// attribute; other characters pass through unchanged, so "a<b" becomes "a&lt;b".
std::string escapeHtml (const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c; break;
        }
    }
    return out;
}

std::string page (const std::string& title, const std::string& content)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + escapeHtml (title)
           + "</title><style>body{font-family:sans-serif;background:#1b1e27;color:#fff;margin:40px}"
             "a{color:#b6ff00}code{color:#dedede}</style></head><body><h1>"
           + escapeHtml (title) + "</h1>" + content + "</body></html>";
}
} // namespace

// The pages the plug-in opens in the browser, so the demo's links lead somewhere.
void addPageRoutes (Router& router, ServiceState& state)
{
    router.get ("/", [&state] (const RequestInfo&) {
        // The links are absolute, built on the service's own origin, and each opens the first page
        // of 40 results with an empty query.
        const auto& o = state.urls.origin;
        return htmlAnswer (200, page ("Talvoren Sounds (local service)",
                                      "<p>" + std::to_string (state.catalogue.samples.size()) + " samples in "
                                          + std::to_string (state.catalogue.packs.size()) + " packs.</p><ul>"
                                          "<li><a href=\"" + o + "/api/v1/samples/search/?q=&page=1&page_size=40\">Sample search</a></li>"
                                          "<li><a href=\"" + o + "/api/v1/packs/search/?q=&page=1&page_size=40\">Pack search</a></li>"
                                          "<li><a href=\"" + o + "/api/v1/samples/search/filters/\">Filters</a></li></ul>"));
    });
    router.get ("/accounts/signup/", [] (const RequestInfo&) {
        return htmlAnswer (200, page ("Sign up", "<p>This local service has no sign-up; its accounts come from its "
                                                 "command line (see its README).</p>"));
    });
    router.get ("/commerce/credit/", [] (const RequestInfo&) {
        return htmlAnswer (200, page ("Top up credits", "<p>Credits of this local service are set on its command "
                                                        "line or through its test controls.</p>"));
    });
    // The default download URL points at this page (see releaseFromOptions), so it shows the
    // current release; the version goes through page's title escaping and the message is escaped
    // here.
    router.get ("/downloads/tessun/", [&state] (const RequestInfo&) {
        auto release = state.release.current();
        return htmlAnswer (200, page ("Talvoren Tessun " + release.latestVersion,
                                      "<p>" + escapeHtml (release.message) + "</p>"));
    });
}
} // namespace talvoren::service

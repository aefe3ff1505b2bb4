/*
 * Connects endpoint functions to the cpp-httplib server and sends every request down one path.
 * readRequest copies the request into a RequestInfo, and handle logs it and takes any matching
 * fault from the FaultTable. handle then drops the connection, calls the endpoint or builds a
 * fault answer, and writeAnswer sends the result whole, chunked or cut short. route records each
 * pattern so that fallback can tell a wrong method (405) from an unknown path (404).
 */
#include "router.h"

#include "connection_drop.h"

#include <regex>

namespace talvoren::service
{
namespace
{
// Upper bound on the bytes given to each write of a chunked answer.
constexpr std::size_t chunkSize = 16384;

enum class Delivery
{
    whole,
    chunked,
    truncated
};

bool isPseudoHeader (const std::string& name)
{
    // The HTTP library files the connection's addresses among the headers.
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// keepBytes matters only for truncated delivery, where a negative value sends half the body. The
// body moves into a shared_ptr because the provider lambdas run after this function returns.
void writeAnswer (httplib::Response& response, Answer answer, Delivery delivery, long long keepBytes = -1)
{
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers)
        response.set_header (name, value);

    auto body = std::make_shared<std::string> (std::move (answer.body));
    if (delivery == Delivery::whole)
    {
        response.set_content (*body, answer.contentType);
        return;
    }
    if (delivery == Delivery::chunked)
    {
        response.set_chunked_content_provider (answer.contentType, [body] (std::size_t offset, httplib::DataSink& sink) {
            // Each call writes at most chunkSize bytes from offset, and done() ends the stream
            // once offset reaches the end. A 40000-byte body goes out as 16384, 16384 and 7232
            // bytes.
            if (offset < body->size())
                sink.write (body->data() + offset, std::min (chunkSize, body->size() - offset));
            else
                sink.done();
            return true;
        });
        return;
    }
    // Announce the whole length, send part of it, then give up: the library closes the connection.
    auto cut = keepBytes >= 0 ? std::min (body->size(), static_cast<std::size_t> (keepBytes)) : body->size() / 2;
    response.set_content_provider (body->size(), answer.contentType,
                                   [body, cut] (std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                       // Returning false tells the library that the provider
                                       // failed, once the bytes before the cut have been written.
                                       if (offset >= cut)
                                           return false;
                                       sink.write (body->data() + offset, std::min (length, cut - offset));
                                       return true;
                                   });
}

Answer faultAnswer (const FaultRule& fault)
{
    // When no status is set, detail bodies default to 500 and the other bodies to 200.
    int status = fault.status != 0 ? fault.status : 200;
    switch (fault.body)
    {
        case FaultBody::detail: return detailAnswer (fault.status != 0 ? fault.status : 500, fault.detail);
        case FaultBody::json: return jsonAnswer (status, fault.json);
        case FaultBody::nonJson:
            return htmlAnswer (status, "<!DOCTYPE html><html><head><title>Service Unavailable</title></head>"
                                       "<body><h1>Service Unavailable</h1></body></html>");
        case FaultBody::empty:
        {
            Answer answer;
            answer.status = status;
            answer.contentType = "text/plain";
            return answer;
        }
        case FaultBody::null:
        {
            Answer answer;
            answer.status = status;
            answer.body = "null";
            return answer;
        }
        // handle keeps the endpoint's answer for these kinds or drops the connection, so it never
        // asks faultAnswer for them.
        case FaultBody::unchanged:
        case FaultBody::truncate:
        case FaultBody::drop: break;
    }
    return {};
}
} // namespace

RequestInfo readRequest (const httplib::Request& request)
{
    RequestInfo info;
    info.method = request.method;
    info.path = request.path;
    // The query string is the raw target after the first "?", which is then parsed into pairs.
    auto question = request.target.find ('?');
    if (question != std::string::npos)
        info.queryString = request.target.substr (question + 1);
    info.query = parseUrlEncoded (info.queryString);
    for (const auto& [name, value] : request.headers)
        if (! isPseudoHeader (name))
            info.headers.emplace_back (name, value);
    info.body = request.body;
    // The form is parsed only when Content-Type, in lower case, starts with the urlencoded type.
    // Any other body is kept only as raw text.
    if (toLower (request.get_header_value ("Content-Type")).rfind ("application/x-www-form-urlencoded", 0) == 0)
        info.form = parseUrlEncoded (request.body);
    // Match 0 is the whole path, so only the capture groups are kept:
    // "/api/v1/commerce/download/42/" yields "42".
    for (std::size_t i = 1; i < request.matches.size(); ++i)
        info.pathMatches.push_back (request.matches[i].str());
    info.remoteAddress = request.remote_addr;
    info.remotePort = request.remote_port;
    info.localAddress = request.local_addr;
    info.localPort = request.local_port;
    return info;
}

Router::Router (httplib::Server& s, RequestLog& l, FaultTable& f) : server (s), log (l), faults (f) {}

void Router::get (const std::string& pattern, Endpoint endpoint) { route ("GET", pattern, std::move (endpoint), false); }

void Router::post (const std::string& pattern, Endpoint endpoint) { route ("POST", pattern, std::move (endpoint), false); }

void Router::controlGet (const std::string& pattern, Endpoint endpoint)
{
    route ("GET", pattern, std::move (endpoint), true);
}

void Router::controlPost (const std::string& pattern, Endpoint endpoint)
{
    route ("POST", pattern, std::move (endpoint), true);
}

void Router::route (const std::string& method, const std::string& pattern, Endpoint endpoint, bool control)
{
    patterns.emplace_back (method, pattern);
    auto handler = [this, endpoint = std::move (endpoint), control] (const httplib::Request& request,
                                                                     httplib::Response& response) {
        handle (request, response, endpoint, control);
    };
    if (method == "GET")
        server.Get (pattern, handler);
    else
        server.Post (pattern, handler);
}

void Router::addFallbacks()
{
    auto endpoint = [this] (const RequestInfo& request) { return fallback (request); };
    auto handler = [this, endpoint] (const httplib::Request& request, httplib::Response& response) {
        // Paths under "/__test/" count as control requests, so misses there are neither logged nor
        // faulted.
        handle (request, response, endpoint, request.path.rfind ("/__test/", 0) == 0);
    };
    // ".*" matches any path. cpp-httplib tries handlers in registration order, so these handlers
    // see only requests that no earlier route took.
    server.Get (".*", handler);
    server.Post (".*", handler);
    server.Put (".*", handler);
    server.Patch (".*", handler);
    server.Delete (".*", handler);
}

Answer Router::fallback (const RequestInfo& request) const
{
    for (const auto& [method, pattern] : patterns)
        if (method != request.method && std::regex_match (request.path, std::regex (pattern)))
            return detailAnswer (405, "Method \"" + request.method + "\" not allowed.");
    return detailAnswer (404, "Not found.");
}

void Router::handle (const httplib::Request& request, httplib::Response& response, const Endpoint& endpoint,
                     bool control)
{
    auto info = readRequest (request);
    if (control)
    {
        writeAnswer (response, endpoint (info), Delivery::whole);
        return;
    }

    // The request is logged before any fault applies, so delayed and dropped requests appear in
    // the log too.
    auto id = log.add (info);
    std::uint64_t releases = 0;
    auto fault = faults.take (info.method, info.path, &releases);
    if (fault && fault->delayMs > 0)
        faults.waitOut (*fault, releases);

    if (fault && fault->body == FaultBody::drop)
    {
        log.setStatus (id, 0);
        dropConnection (info.localPort, info.remotePort);
        response.status = 500;
        return;
    }

    Answer answer;
    if (! fault || fault->body == FaultBody::unchanged || fault->body == FaultBody::truncate)
    {
        answer = endpoint (info);
        // A nonzero fault status replaces the endpoint's status, while its body and headers stay.
        if (fault && fault->status != 0)
            answer.status = fault->status;
    }
    else
    {
        answer = faultAnswer (*fault);
    }
    log.setStatus (id, answer.status);

    auto delivery = Delivery::whole;
    // Truncation takes precedence over chunking, which either the fault or the answer itself can
    // request.
    if (fault && fault->body == FaultBody::truncate)
        delivery = Delivery::truncated;
    else if ((fault && fault->chunked) || answer.chunked)
        delivery = Delivery::chunked;
    writeAnswer (response, std::move (answer), delivery, fault ? fault->keepBytes : -1);
}
} // namespace talvoren::service

#pragma once

#include "faults.h"
#include "http_types.h"
#include "request_log.h"

#include <httplib.h>

#include <functional>
#include <string>
#include <vector>

namespace talvoren::service
{
using Endpoint = std::function<Answer (const RequestInfo&)>;

// Connects our endpoints to the HTTP server. Every request to a service endpoint is logged and
// may be changed by a fault; test controls are neither logged nor faulted.
class Router
{
public:
    Router (httplib::Server& server, RequestLog& log, FaultTable& faults);

    void get (const std::string& pattern, Endpoint endpoint);
    void post (const std::string& pattern, Endpoint endpoint);
    void controlGet (const std::string& pattern, Endpoint endpoint);
    void controlPost (const std::string& pattern, Endpoint endpoint);

    // Answers every other path: 405 when another method has a route there, else 404. Call last.
    void addFallbacks();

private:
    void route (const std::string& method, const std::string& pattern, Endpoint endpoint, bool control);
    void handle (const httplib::Request& request, httplib::Response& response, const Endpoint& endpoint,
                 bool control);
    Answer fallback (const RequestInfo& request) const;

    httplib::Server& server;
    RequestLog& log;
    FaultTable& faults;
    std::vector<std::pair<std::string, std::string>> patterns;  // method, pattern
};

RequestInfo readRequest (const httplib::Request& request);
} // namespace talvoren::service

#pragma once

#include "text_util.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace talvoren::service
{
using Json = nlohmann::ordered_json;

// What a handler sees of a request: everything in wire order where the order can matter.
struct RequestInfo
{
    std::string method;
    std::string path;
    std::string queryString;  // raw, as sent
    NameValueList query;      // decoded, in order
    NameValueList headers;    // as received (grouped by name)
    std::string body;
    NameValueList form;       // decoded form fields when the body is URL-encoded
    std::vector<std::string> pathMatches;  // regex groups of the route

    std::string remoteAddress;
    int remotePort = 0;
    std::string localAddress;
    int localPort = 0;

    std::string header (const std::string& name) const;  // first one, names without regard to case
    bool hasHeader (const std::string& name) const;
    bool hasQuery (const std::string& name) const;
    std::string queryValue (const std::string& name) const;
    bool hasFormField (const std::string& name) const;
    std::string formValue (const std::string& name) const;

    // The token of an "Authorization: Token <token>" header; empty when there is none.
    std::string token() const;
};

struct Answer
{
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    NameValueList headers;
    bool chunked = false;  // send without a length, in chunks
};

// A text member of a JSON object, or the fallback when it is missing or not text.
std::string jsonText (const Json& object, const char* key, const std::string& fallback);

Answer jsonAnswer (int status, const Json& body);
Answer detailAnswer (int status, const std::string& detail);
Answer htmlAnswer (int status, const std::string& html);
Answer bytesAnswer (const std::string& contentType, std::string bytes);
} // namespace talvoren::service

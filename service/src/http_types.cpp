/*
 * Looks up request headers, query parameters and form fields in their name-value lists, pulls the
 * token out of an Authorization header, and builds the Answer values that handlers return. Header
 * names match without regard to case, while query and form names must match exactly.
 */
#include "http_types.h"

namespace talvoren::service
{
namespace
{
// Scans the list in order and returns a pointer to the first matching value, so a repeated name
// yields its first occurrence. The pointer stays valid only while the list is unchanged, and it is
// null when nothing matches.
const std::string* find (const NameValueList& list, const std::string& name, bool ignoreCase)
{
    auto wanted = ignoreCase ? toLower (name) : name;
    for (const auto& [key, value] : list)
        if ((ignoreCase ? toLower (key) : key) == wanted)
            return &value;
    return nullptr;
}
} // namespace

std::string RequestInfo::header (const std::string& name) const
{
    const auto* value = find (headers, name, true);
    return value != nullptr ? *value : std::string();
}

bool RequestInfo::hasHeader (const std::string& name) const { return find (headers, name, true) != nullptr; }

bool RequestInfo::hasQuery (const std::string& name) const { return find (query, name, false) != nullptr; }

std::string RequestInfo::queryValue (const std::string& name) const
{
    const auto* value = find (query, name, false);
    return value != nullptr ? *value : std::string();
}

bool RequestInfo::hasFormField (const std::string& name) const { return find (form, name, false) != nullptr; }

std::string RequestInfo::formValue (const std::string& name) const
{
    const auto* value = find (form, name, false);
    return value != nullptr ? *value : std::string();
}

// The scheme must match exactly, case included, and be followed by at least one more character:
// "Token   abc " gives "abc", while "Bearer abc", "token abc" or a bare "Token" give empty text.
std::string RequestInfo::token() const
{
    auto value = trim (header ("Authorization"));
    const std::string scheme = "Token ";
    if (value.size() <= scheme.size() || value.compare (0, scheme.size(), scheme) != 0)
        return {};
    return trim (value.substr (scheme.size()));
}

std::string jsonText (const Json& object, const char* key, const std::string& fallback)
{
    if (! object.is_object())
        return fallback;
    auto it = object.find (key);
    // A member that is present but not text, such as a number, also yields the fallback.
    return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

Answer jsonAnswer (int status, const Json& body)
{
    Answer answer;
    answer.status = status;
    // Invalid UTF-8 (say, a logged binary body) becomes U+FFFD rather than an error.
    answer.body = body.dump (-1, ' ', false, Json::error_handler_t::replace);
    return answer;
}

Answer detailAnswer (int status, const std::string& detail) { return jsonAnswer (status, Json { { "detail", detail } }); }

Answer htmlAnswer (int status, const std::string& html)
{
    Answer answer;
    answer.status = status;
    answer.contentType = "text/html; charset=utf-8";
    answer.body = html;
    return answer;
}

// The status keeps its default of 200.
Answer bytesAnswer (const std::string& contentType, std::string bytes)
{
    Answer answer;
    answer.contentType = contentType;
    answer.body = std::move (bytes);
    return answer;
}
} // namespace talvoren::service

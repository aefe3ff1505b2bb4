#pragma once

#include <string>
#include <utility>
#include <vector>

namespace talvoren::service
{
using NameValueList = std::vector<std::pair<std::string, std::string>>;

std::string toLower (std::string text);
std::string trim (const std::string& text);
std::string slugify (const std::string& text);

// Splits "a=1&b&c=%20" into name/value pairs in order; "+" reads as a space, a bare name as an
// empty value.
NameValueList parseUrlEncoded (const std::string& text);
std::string percentDecode (const std::string& text, bool plusIsSpace);
std::string percentEncode (const std::string& text);
// Joins pairs back into a query string; an empty value is written as the bare name.
std::string buildQuery (const NameValueList& pairs);

std::vector<std::string> splitWords (const std::string& text);
bool containsIgnoringCase (const std::string& haystack, const std::string& needle);

// Strict decimal parsing: the whole text must be the number.
bool parseInt (const std::string& text, long long& value);
bool parseDouble (const std::string& text, double& value);

std::string formatNumber (double value);
} // namespace talvoren::service

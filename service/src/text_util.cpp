/*
 * String helpers for the service: case folding, trimming, slug making, percent coding of query
 * strings, and strict number parsing. The query helpers work as a pair. parseUrlEncoded splits on
 * '&' and '=' and decodes each side through percentDecode, reading '+' as a space. buildQuery
 * encodes each side through percentEncode, which writes a space as %20, not '+'. No function keeps
 * state; each builds a new string or fills a caller's variable.
 */
#include "text_util.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace talvoren::service
{
std::string toLower (std::string text)
{
    // Each char goes to std::tolower as unsigned char, because a negative char value is outside
    // the range tolower accepts.
    std::transform (text.begin(), text.end(), text.begin(),
                    [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return text;
}

std::string trim (const std::string& text)
{
    auto isSpace = [] (unsigned char c) { return std::isspace (c) != 0; };
    auto first = std::find_if_not (text.begin(), text.end(), isSpace);
    auto last = std::find_if_not (text.rbegin(), text.rend(), isSpace).base();
    // For empty or all-white-space text, the forward search stops at the end and the backward one
    // at the start, so first is not below last and an empty string comes back.
    return first < last ? std::string (first, last) : std::string();
}

std::string slugify (const std::string& text)
{
    // Any run of characters that are not letters or digits becomes one dash, written only before
    // the next kept character, so leading and trailing separators vanish. A '&' adds "-and" once
    // the slug has begun. Example: "Drum & Bass" gives "drum-and-bass", and "& Co" gives "co".
    std::string slug;
    bool pendingDash = false;
    for (unsigned char c : text)
    {
        if (std::isalnum (c))
        {
            if (pendingDash && ! slug.empty())
                slug += '-';
            slug += static_cast<char> (std::tolower (c));
            pendingDash = false;
        }
        else if (c == '&')
        {
            if (! slug.empty())
                slug += "-and";
            pendingDash = true;
        }
        else
        {
            pendingDash = true;
        }
    }
    return slug;
}

static int hexValue (char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecode (const std::string& text, bool plusIsSpace)
{
    std::string out;
    out.reserve (text.size());
    // A '%' is decoded only when two hex digits follow it; otherwise it is copied as it is, so
    // "100%" and "%zz" come through unchanged. Example: "a%2Fb" gives "a/b", and with plusIsSpace
    // "a+b" gives "a b".
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (c == '+' && plusIsSpace)
        {
            out += ' ';
        }
        else if (c == '%' && i + 2 < text.size() && hexValue (text[i + 1]) >= 0
                 && hexValue (text[i + 2]) >= 0)
        {
            out += static_cast<char> (hexValue (text[i + 1]) * 16 + hexValue (text[i + 2]));
            i += 2;
        }
        else
        {
            out += c;
        }
    }
    return out;
}

std::string percentEncode (const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        // Only letters, digits and - _ . ~ pass unchanged. Every other byte becomes '%' and two
        // upper-case hex digits, high nibble first, so a space becomes "%20".
        if (std::isalnum (c) || c == '-' || c == '_' || c == '.' || c == '~')
        {
            out += static_cast<char> (c);
        }
        else
        {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0x0F];
        }
    }
    return out;
}

std::string buildQuery (const NameValueList& pairs)
{
    std::string out;
    for (const auto& [name, value] : pairs)
    {
        // Pairs are joined in order, so the pairs (a, 1) and (b, empty) give "a=1&b".
        if (! out.empty())
            out += '&';
        out += percentEncode (name);
        if (! value.empty())
            out += '=' + percentEncode (value);
    }
    return out;
}

NameValueList parseUrlEncoded (const std::string& text)
{
    NameValueList pairs;
    std::size_t start = 0;
    // The loop runs while start is at most the size, so a last part after the final '&' is still
    // read. Empty parts, from "&&", a leading or trailing '&' or empty text, are skipped. Only the
    // first '=' splits a part, so "a=b=c" gives name "a" and value "b=c".
    while (start <= text.size())
    {
        auto end = text.find ('&', start);
        if (end == std::string::npos)
            end = text.size();
        auto part = text.substr (start, end - start);
        if (! part.empty())
        {
            auto eq = part.find ('=');
            if (eq == std::string::npos)
                pairs.emplace_back (percentDecode (part, true), std::string());
            else
                pairs.emplace_back (percentDecode (part.substr (0, eq), true),
                                    percentDecode (part.substr (eq + 1), true));
        }
        start = end + 1;
    }
    return pairs;
}

std::vector<std::string> splitWords (const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in (text);
    std::string word;
    // operator>> splits on any run of white space, so leading, trailing and repeated spaces yield
    // no empty words.
    while (in >> word)
        words.push_back (word);
    return words;
}

bool containsIgnoringCase (const std::string& haystack, const std::string& needle)
{
    // Both sides are lower-cased copies. An empty needle is found at position 0, so it always
    // matches.
    return toLower (haystack).find (toLower (needle)) != std::string::npos;
}

bool parseInt (const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // errno is cleared first so that an out-of-range ERANGE from strtoll is noticed. The end check
    // then rejects trailing characters, as in "12px".
    errno = 0;
    auto parsed = std::strtoll (text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size())
        return false;
    value = parsed;
    return true;
}

bool parseDouble (const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    auto parsed = std::strtod (text.c_str(), &end);
    // On overflow strtod gives an infinite value, so isfinite rejects it along with "inf" and
    // "nan" texts. errno is not consulted here.
    if (end != text.c_str() + text.size() || ! std::isfinite (parsed))
        return false;
    value = parsed;
    return true;
}

std::string formatNumber (double value)
{
    std::ostringstream out;
    // Default stream formatting keeps six significant digits, so 120.5 gives "120.5" and 1234567
    // gives "1.23457e+06".
    out << value;
    return out.str();
}
} // namespace talvoren::service

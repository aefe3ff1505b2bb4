/*
 * Parses and stores fault rules: for requests whose method and path match, a delay, a status, a
 * replacement body, truncation, chunking or a dropped connection. Rules come from a JSON object
 * (parseFault) or a comma-separated flag (parseFaultFlag), which builds such an object and reuses
 * parseFault. FaultTable keeps the rules under one mutex; take returns the newest matching rule
 * and counts down its uses. waitOut sleeps for the delay, or, for a held rule, waits until
 * releaseHeld raises the release counter past the value take recorded.
 */
#include "faults.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace talvoren::service
{
namespace
{
struct BodyName
{
    FaultBody body;
    const char* name;
};

// One table serves both directions; a body missing from it is named "handler".
const BodyName bodyNames[] = { { FaultBody::unchanged, "handler" }, { FaultBody::detail, "detail" },
                               { FaultBody::json, "json" },         { FaultBody::nonJson, "non-json" },
                               { FaultBody::empty, "empty" },       { FaultBody::null, "null" },
                               { FaultBody::truncate, "truncate" }, { FaultBody::drop, "drop" } };

bool bodyFromName (const std::string& name, FaultBody& body)
{
    for (const auto& entry : bodyNames)
    {
        if (name == entry.name)
        {
            body = entry.body;
            return true;
        }
    }
    return false;
}

const char* nameOf (FaultBody body)
{
    for (const auto& entry : bodyNames)
        if (entry.body == body)
            return entry.name;
    return "handler";
}

std::string normalisedPath (std::string path)
{
    // A missing leading slash is added, so "api/x" and "/api/x" match the same rule and an empty
    // path becomes "/".
    if (path.empty() || path[0] != '/')
        path.insert (path.begin(), '/');
    return path;
}
} // namespace

bool FaultRule::matches (const std::string& requestMethod, const std::string& requestPath) const
{
    if (! method.empty() && toLower (method) != toLower (requestMethod))
        return false;
    if (! path.empty() && path.back() == '*')
        return requestPath.compare (0, path.size() - 1, path, 0, path.size() - 1) == 0;
    return requestPath == path;
}

Json FaultRule::toJson() const
{
    Json out { { "path", path },       { "method", method }, { "delay_ms", delayMs }, { "status", status },
               { "body", nameOf (body) }, { "chunked", chunked }, { "times", times }, { "hold", hold } };
    // Only the bodies that use keep_bytes, detail or json get those keys.
    if (body == FaultBody::truncate)
        out["keep_bytes"] = keepBytes;
    if (body == FaultBody::detail)
        out["detail"] = detail;
    if (body == FaultBody::json)
        out["json"] = json;
    return out;
}

bool parseFault (const Json& value, FaultRule& fault, std::string& error)
{
    if (! value.is_object())
    {
        error = "A fault is a JSON object.";
        return false;
    }
    // The rule is reset first so earlier values do not carry over; on an error the rule is left
    // partly filled.
    fault = FaultRule();
    auto path = value.find ("path");
    if (path == value.end() || ! path->is_string() || path->get<std::string>().empty())
    {
        error = "\"path\" is required.";
        return false;
    }
    fault.path = normalisedPath (path->get<std::string>());

    // An absent or null key keeps the default; any other non-integer value is an error.
    auto integer = [&] (const char* key, int& out) {
        auto it = value.find (key);
        if (it == value.end() || it->is_null())
            return true;
        if (! it->is_number_integer())
        {
            error = std::string ("\"") + key + "\" must be an integer.";
            return false;
        }
        out = it->get<int>();
        return true;
    };
    if (! integer ("delay_ms", fault.delayMs) || ! integer ("status", fault.status) || ! integer ("times", fault.times))
        return false;
    // A count of 0 becomes -1; take counts down only positive counts, so such a rule stays until
    // it is cleared.
    if (fault.times == 0)
        fault.times = -1;
    // Status 0 means the handler's own status is kept.
    if (fault.status != 0 && (fault.status < 100 || fault.status > 599))
    {
        error = "\"status\" must be an HTTP status.";
        return false;
    }

    if (auto it = value.find ("keep_bytes"); it != value.end() && ! it->is_null())
    {
        if (! it->is_number_integer() || it->get<long long>() < 0)
        {
            error = "\"keep_bytes\" must be a whole number of bytes.";
            return false;
        }
        fault.keepBytes = it->get<long long>();
    }
    if (auto it = value.find ("method"); it != value.end() && it->is_string())
        fault.method = it->get<std::string>();
    if (auto it = value.find ("chunked"); it != value.end() && it->is_boolean())
        fault.chunked = it->get<bool>();
    if (auto it = value.find ("hold"); it != value.end() && it->is_boolean())
        fault.hold = it->get<bool>();
    // A held request waits for a release, and delay_ms is its upper bound, so a held rule without
    // a delay is refused.
    if (fault.hold && fault.delayMs <= 0)
    {
        error = "\"hold\" needs \"delay_ms\", the longest it holds a request.";
        return false;
    }
    if (auto it = value.find ("detail"); it != value.end() && it->is_string())
        fault.detail = it->get<std::string>();

    // A status without an explicit body implies a detail body; a "json" key then turns the body
    // into json unless "body" was given.
    if (auto it = value.find ("body"); it != value.end() && ! it->is_null())
    {
        if (! it->is_string() || ! bodyFromName (it->get<std::string>(), fault.body))
        {
            error = "\"body\" must be one of handler, detail, json, non-json, empty, null, truncate, drop.";
            return false;
        }
    }
    else if (fault.status != 0)
    {
        fault.body = FaultBody::detail;
    }
    if (auto it = value.find ("json"); it != value.end())
    {
        fault.json = *it;
        if (value.find ("body") == value.end())
            fault.body = FaultBody::json;
    }
    return true;
}

bool parseFaultFlag (const std::string& text, FaultRule& fault, std::string& error)
{
    Json object = Json::object();
    std::size_t start = 0;
    bool first = true;
    // The flag is split on commas, and the first part is always the path:
    // "/api/x,status=503,times=2" gives that path, status 503 and times 2. No value can contain a
    // comma, and empty parts are skipped.
    while (start <= text.size())
    {
        auto end = text.find (',', start);
        if (end == std::string::npos)
            end = text.size();
        auto part = text.substr (start, end - start);
        start = end + 1;
        if (first)
        {
            object["path"] = part;
            first = false;
            continue;
        }
        if (part.empty())
            continue;
        auto eq = part.find ('=');
        if (eq == std::string::npos)
        {
            error = "Expected key=value in \"" + part + "\".";
            return false;
        }
        auto key = part.substr (0, eq);
        auto val = part.substr (eq + 1);
        long long number = 0;
        // chunked and hold are true only for "1" or "true", and json is parsed without throwing.
        // Numbers become integers except for the text keys, so method=404 stays a string. Any
        // other non-number stays a string for parseFault to check, e.g. delay_ms=abc is then
        // rejected.
        if (key == "chunked" || key == "hold")
            object[key] = val == "1" || val == "true";
        else if (key == "json")
            object[key] = Json::parse (val, nullptr, false);
        else if (parseInt (val, number) && key != "method" && key != "detail" && key != "body" && key != "path")
            object[key] = number;
        else
            object[key] = val;
    }
    return parseFault (object, fault, error);
}

void FaultTable::set (const FaultRule& fault)
{
    // A rule replaces the one with the same path and method, and goes to the end so that take
    // prefers it.
    std::lock_guard<std::mutex> guard (lock);
    faults.erase (std::remove_if (faults.begin(), faults.end(),
                                  [&] (const FaultRule& f) { return f.path == fault.path && f.method == fault.method; }),
                  faults.end());
    faults.push_back (fault);
}

std::optional<FaultRule> FaultTable::take (const std::string& method, const std::string& path, std::uint64_t* releaseCount)
{
    std::lock_guard<std::mutex> guard (lock);
    // The release counter is read under the same lock as the lookup, so any release that comes
    // later has a larger number.
    if (releaseCount != nullptr)
        *releaseCount = releases;
    // The latest fault that matches wins, so a specific fault can be set over a wildcard one.
    for (auto it = faults.rbegin(); it != faults.rend(); ++it)
    {
        if (! it->matches (method, path))
            continue;
        FaultRule found = *it;
        // Only positive counts are decremented, and the rule is erased at its last use; std::next
        // (it).base() is the forward iterator to the same element. The copy made before it is what
        // gets returned.
        if (it->times > 0 && --it->times == 0)
            faults.erase (std::next (it).base());
        return found;
    }
    return std::nullopt;
}

bool FaultTable::isReleased (const std::string& faultPath, std::uint64_t releasesAtTake) const
{
    // Called with the lock held, from waitOut's wait predicate. Releases are numbered in
    // increasing order, so a release made after take, of all paths or of this rule's path, has a
    // larger number than releasesAtTake.
    if (lastReleaseOfAll > releasesAtTake)
        return true;
    auto it = lastReleaseOfPath.find (faultPath);
    return it != lastReleaseOfPath.end() && it->second > releasesAtTake;
}

void FaultTable::waitOut (const FaultRule& fault, std::uint64_t releasesAtTake)
{
    // A rule that is not held sleeps without the lock. A held rule waits on released, which gives
    // up the lock while waiting, until its path is released or the delay runs out.
    const auto delay = std::chrono::milliseconds (fault.delayMs);
    if (! fault.hold)
    {
        std::this_thread::sleep_for (delay);
        return;
    }
    std::unique_lock<std::mutex> guard (lock);
    released.wait_for (guard, delay, [&] { return isReleased (fault.path, releasesAtTake); });
}

void FaultTable::releaseHeld (const std::optional<std::string>& path)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        ++releases;
        // The path is normalised so it compares equal to the stored rule paths; without one, every
        // path is released.
        const auto wanted = path ? std::optional<std::string> (normalisedPath (*path)) : std::nullopt;
        if (wanted)
            lastReleaseOfPath[*wanted] = releases;
        else
            lastReleaseOfAll = releases;
        // The faults stay, without their wait: a request that comes after the release (or was
        // on its way) is answered as the fault says, at once.
        for (auto& fault : faults)
        {
            if (fault.hold && (! wanted || fault.path == *wanted))
            {
                fault.hold = false;
                fault.delayMs = 0;
            }
        }
    }
    // All waiters are woken after the lock is dropped, and each checks isReleased for its own
    // path.
    released.notify_all();
}

void FaultTable::clear()
{
    std::lock_guard<std::mutex> guard (lock);
    faults.clear();
}

void FaultTable::clear (const std::string& path)
{
    // Removes every rule on this path, whatever its method.
    auto wanted = normalisedPath (path);
    std::lock_guard<std::mutex> guard (lock);
    faults.erase (std::remove_if (faults.begin(), faults.end(), [&] (const FaultRule& f) { return f.path == wanted; }),
                  faults.end());
}

Json FaultTable::toJson() const
{
    std::lock_guard<std::mutex> guard (lock);
    Json list = Json::array();
    for (const auto& f : faults)
        list.push_back (f.toJson());
    return list;
}
} // namespace talvoren::service

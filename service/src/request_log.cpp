/*
 * Stores received requests and client activity reports behind mutexes and turns them into JSON
 * arrays. RequestLog::add gives each request a rising id and a receive time in milliseconds since
 * the log was created. setStatus later records the answer's status under that id, and toJson lists
 * the entries, optionally filtered by path.
 */
#include "request_log.h"

namespace talvoren::service
{
// Each pair becomes a two-element array, so order and repeated names survive:
// [["a","1"],["a","2"]].
Json pairsToJson (const NameValueList& pairs)
{
    Json list = Json::array();
    for (const auto& [name, value] : pairs)
        list.push_back (Json::array ({ name, value }));
    return list;
}

std::int64_t RequestLog::add (const RequestInfo& request)
{
    auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> guard (lock);
    Entry entry;
    entry.id = nextId++;
    entry.receivedMs = std::chrono::duration<double, std::milli> (now - started).count();
    entry.request = request;
    // Past capacity the oldest entry is erased, so ids stay in rising order along the vector.
    if (entries.size() >= capacity)
        entries.erase (entries.begin());
    entries.push_back (std::move (entry));
    return entries.back().id;
}

void RequestLog::setStatus (std::int64_t id, int status)
{
    std::lock_guard<std::mutex> guard (lock);
    // Searching from the newest end finds recent ids quickly. An id already dropped for capacity
    // is silently ignored.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    {
        if (it->id == id)
        {
            it->status = status;
            return;
        }
    }
}

Json RequestLog::toJson (const std::string& pathFilter) const
{
    bool prefix = ! pathFilter.empty() && pathFilter.back() == '*';
    auto stem = prefix ? pathFilter.substr (0, pathFilter.size() - 1) : pathFilter;

    std::lock_guard<std::mutex> guard (lock);
    Json list = Json::array();
    for (const auto& e : entries)
    {
        const auto& r = e.request;
        if (! pathFilter.empty() && (prefix ? r.path.compare (0, stem.size(), stem) != 0 : r.path != pathFilter))
            continue;
        Json item { { "id", e.id },
                    { "received_ms", e.receivedMs },
                    { "method", r.method },
                    { "path", r.path },
                    { "query_string", r.queryString },
                    { "query", pairsToJson (r.query) },
                    { "headers", pairsToJson (r.headers) },
                    { "body", r.body },
                    { "form", pairsToJson (r.form) } };
        // Status -1 means no answer has been recorded yet, and it comes out as null.
        if (e.status >= 0)
            item["status"] = e.status;
        else
            item["status"] = nullptr;
        list.push_back (std::move (item));
    }
    return list;
}

void RequestLog::clear()
{
    std::lock_guard<std::mutex> guard (lock);
    entries.clear();
}

void ActivityLog::add (Json entry)
{
    std::lock_guard<std::mutex> guard (lock);
    entries.push_back (std::move (entry));
}

Json ActivityLog::toJson() const
{
    std::lock_guard<std::mutex> guard (lock);
    Json list = Json::array();
    for (const auto& e : entries)
        list.push_back (e);
    return list;
}

void ActivityLog::clear()
{
    std::lock_guard<std::mutex> guard (lock);
    entries.clear();
}
} // namespace talvoren::service

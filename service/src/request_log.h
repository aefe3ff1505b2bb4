#pragma once

#include "http_types.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace talvoren::service
{
// Every request the service received (except its test controls), so that tests can check what
// a client put on the wire. Entries are added before the handler runs and get their answer's
// status before the answer is sent. Thread-safe.
class RequestLog
{
public:
    std::int64_t add (const RequestInfo& request);
    void setStatus (std::int64_t id, int status);  // 0 for a dropped connection

    // All entries, or those whose path equals pathFilter (or starts with it, when it ends with "*").
    Json toJson (const std::string& pathFilter) const;
    void clear();

private:
    struct Entry
    {
        std::int64_t id = 0;
        double receivedMs = 0.0;
        RequestInfo request;
        int status = -1;
    };

    mutable std::mutex lock;
    std::vector<Entry> entries;
    std::int64_t nextId = 1;
    static constexpr std::size_t capacity = 20000;  // oldest entries go first beyond this
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// The activity reports posted by clients, in the order they arrived. Thread-safe.
class ActivityLog
{
public:
    void add (Json entry);
    Json toJson() const;
    void clear();

private:
    mutable std::mutex lock;
    std::vector<Json> entries;
};

Json pairsToJson (const NameValueList& pairs);
} // namespace talvoren::service

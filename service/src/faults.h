#pragma once

#include "http_types.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace talvoren::service
{
// How a fault changes the answer of the requests it matches.
enum class FaultBody
{
    unchanged,  // the handler's answer (with the forced status, when one is set)
    detail,     // {"detail": ...} with the forced status
    json,       // a given JSON value
    nonJson,    // an HTML page
    empty,      // no body at all
    null,       // the JSON text null
    truncate,   // the handler's answer, cut off after half of its announced length
    drop        // the connection is closed without any answer
};

struct FaultRule
{
    std::string path;      // exact request path, or a prefix when it ends with "*"
    std::string method;    // empty for any method
    int delayMs = 0;
    int status = 0;        // 0: keep the handler's status
    FaultBody body = FaultBody::unchanged;
    std::string detail = "Injected failure.";
    Json json;
    bool chunked = false;  // send the body without a length, in chunks
    long long keepBytes = -1;  // for truncate: bytes sent before the connection closes; -1: half
    int times = -1;        // how many requests it applies to; -1 until cleared
    bool hold = false;     // wait until POST /__test/faults/release, for delay_ms at most

    bool matches (const std::string& requestMethod, const std::string& requestPath) const;
    Json toJson() const;
};

// Reads {"path": ..., "method": ..., "delay_ms": ..., "status": ..., "body": ..., "detail": ...,
// "json": ..., "chunked": ..., "keep_bytes": ..., "times": ..., "hold": ...}. False with a message when it is malformed.
bool parseFault (const Json& value, FaultRule& fault, std::string& error);

// Reads the command-line form "PATH[,key=value...]" with the same keys.
bool parseFaultFlag (const std::string& text, FaultRule& fault, std::string& error);

// Faults set by tests, matched by request path. A later fault for the same path and method
// replaces the earlier one. Thread-safe.
class FaultTable
{
public:
    void set (const FaultRule& fault);
    // The fault for this request, counted as used once. `releases` receives the release count
    // at that moment, for waitOut.
    std::optional<FaultRule> take (const std::string& method, const std::string& path,
                                   std::uint64_t* releases = nullptr);
    // Waits for a taken fault's delay; a held fault's wait ends early once it is released.
    void waitOut (const FaultRule& fault, std::uint64_t releasesAtTake);
    // Ends the hold of the faults of `path` (of every fault without one): the requests they hold
    // go on, and later ones are answered as the fault says without a wait.
    void releaseHeld (const std::optional<std::string>& path = std::nullopt);
    void clear();
    void clear (const std::string& path);
    Json toJson() const;

private:
    mutable std::mutex lock;
    std::condition_variable released;
    bool isReleased (const std::string& faultPath, std::uint64_t releasesAtTake) const;

    std::uint64_t releases = 0;  // counts the releases; a held request waits for a later one of its own
    std::uint64_t lastReleaseOfAll = 0;
    std::map<std::string, std::uint64_t> lastReleaseOfPath;
    std::vector<FaultRule> faults;
};
} // namespace talvoren::service

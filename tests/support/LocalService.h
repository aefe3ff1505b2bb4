#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace talvoren::testsupport
{
class LocalServiceProcess;

/** The local catalogue service as a child process on a free loopback port, for client tests.

    Typical use, one process per test suite:

        class MyTest : public ::testing::Test
        {
        protected:
            static void SetUpTestSuite()    { service = std::make_unique<LocalService>(); }
            static void TearDownTestSuite() { service.reset(); }
            void SetUp() override           { ASSERT_TRUE (service->isRunning()); service->reset(); }
            static inline std::unique_ptr<LocalService> service;
        };

    Control calls go to the service's /__test/ endpoints, which are neither logged nor faulted.
    A fault is a JSON object with the keys of POST /__test/fault: "path" (exact, or a prefix
    ending in "*"), and optionally "method", "status", "body" ("handler", "detail", "json",
    "non-json", "empty", "null", "truncate", "drop"), "json", "detail", "chunked", "keep_bytes",
    "delay_ms", "times". See service/README.md for the service's own options. */
class LocalService
{
public:
    /** Starts the service built with the tests (TESSUN_SERVICE_BINARY) on port 0 and waits for
        its "Listening on" line. Extra command-line options are passed through unchanged. */
    explicit LocalService (const juce::StringArray& extraArguments = {});

    /** Stops the process. */
    ~LocalService();

    LocalService (const LocalService&) = delete;
    LocalService& operator= (const LocalService&) = delete;

    /** True once the service announced its address; false when the binary is missing or failed. */
    bool isRunning() const;

    /** Why start-up failed, for test messages. */
    juce::String startupError() const;

    /** "http://127.0.0.1:PORT", no trailing slash: the base URL to give a CatalogueClient. */
    juce::String origin() const;
    juce::URL baseUrl() const;
    int port() const;

    /** The service's process id while it runs, else 0. */
    int processId() const;

    /** POST /__test/reset: clears the request log, faults, activity, accounts and release. */
    bool reset();

    /** POST /__test/fault with the given JSON object; true when the service accepted it. */
    bool setFault (const juce::var& fault);

    /** Convenience for the common fault: `path` answers `status` with the given body kind, and
        with `json` as its body when the kind is "json". */
    bool setFault (const juce::String& path, int status, const juce::String& body,
                   const juce::var& json = {});

    /** POST /__test/faults/clear. */
    bool clearFaults();

    /** Sets `fault` (any fault's keys but "path") for `path`, holding each request it applies to
        until releaseHeld(), for two minutes at most: longer than any wait of a test. */
    bool holdRequests (const juce::String& path, const juce::var& fault = {});

    /** POST /__test/faults/release: ends the hold of the "hold" faults of `faultPath` (of every
        one when it is empty). Their held requests go on at once, and later ones get the fault
        without a wait. */
    bool releaseHeld (const juce::String& faultPath = {});

    /** GET /__test/requests: the array of logged requests, optionally only those whose path is
        `pathFilter` (or starts with it when it ends in "*"). Each entry is an object with "method",
        "path", "query_string" (raw), "query" and "headers" (arrays of [name, value] pairs in order),
        "body", "form" and "status". */
    juce::var requests (const juce::String& pathFilter = {});

    /** Any control call: method "GET" or "POST", a path under the origin (such as "/__test/info"),
        an optional JSON body for a POST. Returns the parsed answer; `status` receives the status. */
    juce::var control (const juce::String& method, const juce::String& path,
                       const juce::var& body = {}, int* status = nullptr);

    /** Values of every [name, value] pair named `name` in a pair array of a logged request
        (names compared without regard to case). */
    static juce::StringArray pairValues (const juce::var& pairs, const juce::String& name);

    /** Path of the service binary the tests were built with; empty when there is none (the
        Windows test programs, whose services the test bridge starts). */
    static juce::String binaryPath();

private:
    std::unique_ptr<LocalServiceProcess> process;
    juce::String error;
    int listeningPort = 0;
};

} // namespace talvoren::testsupport

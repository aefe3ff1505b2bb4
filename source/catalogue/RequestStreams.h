#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <memory>

namespace talvoren
{

/** Opens the URL as juce::URL::createInputStream does (its parameter handling, extra headers,
    connection time-out, request command, redirects, status and response headers; no progress
    callback), except that the stream is known from before it connects until it is destroyed, so
    that cancelOpenRequests() can cut short its connection and every read of it. Null when it
    does not connect. */
std::unique_ptr<juce::InputStream> openRequestStream (const juce::URL& url, const juce::URL::InputStreamOptions& options);

/** As above, and cut short, as cancelOpenRequests() would, once the deadline has passed: a
    connection still being made fails, a read under way returns what has arrived and later reads
    return nothing. The connection's own time-out only notices a server that falls almost silent;
    this bounds one that keeps sending a little. A thread of the stream's own watches the
    deadline until the stream is destroyed. */
std::unique_ptr<juce::InputStream> openRequestStream (const juce::URL& url, const juce::URL::InputStreamOptions& options,
                                                      std::chrono::steady_clock::time_point deadline);

/** Cancels every request stream open now, and makes every one opened while it lasts fail at
    once: a module that is about to go waits for its jobs under it. */
class RefusedRequestsScope
{
public:
    RefusedRequestsScope();
    ~RefusedRequestsScope();

    RefusedRequestsScope (const RefusedRequestsScope&) = delete;
    RefusedRequestsScope& operator= (const RefusedRequestsScope&) = delete;
};

/** True when a read of the stream (one of openRequestStream's, or any web stream) failed: the
    connection broke, so what was read is not the whole body even if the stream says it is
    exhausted. */
bool requestStreamBrokeOff (juce::InputStream& stream);

/** The request streams open in the process now. */
int openRequestStreams();

} // namespace talvoren

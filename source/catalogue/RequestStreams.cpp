#include "RequestStreams.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace talvoren
{
namespace
{
class RegisteredStream;

struct OpenStreams
{
    juce::CriticalSection lock;
    std::set<RegisteredStream*> streams;
    int refusingScopes = 0;
};

OpenStreams& openStreams()
{
    // Never destroyed: a job thread may still close a stream while the process exits.
    static auto* registry = new OpenStreams();
    return *registry;
}

// One thread watches the deadlines of all the streams that have one and cancels each stream once
// its deadline has passed. It runs only while such a stream exists: the destruction of the last
// one ends and joins it, so that it never outlives the jobs whose streams it watches (a host may
// unload the module once they have ended).
class DeadlineWatch
{
public:
    using Clock = std::chrono::steady_clock;

    void add (RegisteredStream& stream, Clock::time_point deadline)
    {
        std::unique_lock<std::mutex> lock (mutex);

        // A thread that the last stream's destruction ends is joined before another starts.
        joined.wait (lock, [this] { return ! joining; });
        watched[&stream] = { deadline, false };

        if (! thread.joinable())
        {
            try
            {
                thread = std::thread ([this] { run(); });
            }
            catch (const std::system_error&)
            {
                // Without a thread to watch it, the stream goes on as one without a deadline.
                watched.erase (&stream);
                return;
            }
        }

        wake.notify_all();
    }

    /** Called by the stream's destruction, before it leaves the list of open streams. */
    void remove (RegisteredStream& stream)
    {
        std::thread ending;

        {
            const std::lock_guard<std::mutex> lock (mutex);

            if (watched.erase (&stream) == 0 || ! watched.empty())
                return;

            joining = true;
            ending = std::move (thread);
        }

        wake.notify_all();
        ending.join();

        {
            const std::lock_guard<std::mutex> lock (mutex);
            joining = false;
        }

        joined.notify_all();
    }

private:
    struct Watched
    {
        Clock::time_point deadline;
        bool cancelled;
    };

    void run();

    std::mutex mutex;
    std::condition_variable wake, joined;
    std::map<RegisteredStream*, Watched> watched;
    bool joining = false;
    std::thread thread;
};

DeadlineWatch& deadlineWatch()
{
    // Never destroyed, like the list of open streams.
    static auto* watch = new DeadlineWatch();
    return *watch;
}

// Listed from its construction, before it connects, until its destructor takes it off the list;
// cancel() is only ever called under the registry's lock on a listed stream, so never on one that
// is going.
class RegisteredStream : public juce::WebInputStream
{
public:
    RegisteredStream (const juce::URL& url, bool usePost) : juce::WebInputStream (url, usePost)
    {
        auto& registry = openStreams();
        const juce::ScopedLock guard (registry.lock);
        registry.streams.insert (this);

        if (registry.refusingScopes > 0)
            cancel();
    }

    ~RegisteredStream() override
    {
        // First, and not under the registry's lock: the watch takes that lock while holding its own.
        if (hasDeadline)
            deadlineWatch().remove (*this);

        auto& registry = openStreams();
        const juce::ScopedLock guard (registry.lock);
        registry.streams.erase (this);
    }

   #if JUCE_WINDOWS
    // JUCE's WinINet stream ignores what InternetReadFile returns: a read that failed (a
    // connection reset mid-body) reads as data and then as the body's end. The failure is still
    // in the thread's last error when the read returns, as nothing else runs in between.
    int read (void* buffer, int bytes) override
    {
        ::SetLastError (ERROR_SUCCESS);
        const auto got = juce::WebInputStream::read (buffer, bytes);

        if (::GetLastError() != ERROR_SUCCESS)
            readFailed = true;

        return got;
    }
   #endif

    bool hadFailedRead() const { return readFailed; }

    void cancelAt (DeadlineWatch::Clock::time_point deadline)
    {
        hasDeadline = true;
        deadlineWatch().add (*this, deadline);
    }

    void cancelUnderTheRegistryLock()
    {
        const juce::ScopedLock guard (openStreams().lock);
        cancel();
    }

private:
    bool hasDeadline = false;
    bool readFailed = false;
};

void DeadlineWatch::run()
{
    std::unique_lock<std::mutex> lock (mutex);

    while (! watched.empty())
    {
        const auto now = Clock::now();
        std::optional<Clock::time_point> next;

        // A stream is listed here until its destruction, which waits for this lock to remove it.
        for (auto& [stream, watch] : watched)
        {
            if (watch.cancelled)
                continue;

            if (watch.deadline <= now)
            {
                stream->cancelUnderTheRegistryLock();
                watch.cancelled = true;
            }
            else if (! next.has_value() || watch.deadline < *next)
            {
                next = watch.deadline;
            }
        }

        if (next.has_value())
            wake.wait_until (lock, *next);
        else
            wake.wait (lock);
    }
}

std::unique_ptr<juce::InputStream> openStream (const juce::URL& url, const juce::URL::InputStreamOptions& options,
                                               std::optional<std::chrono::steady_clock::time_point> deadline)
{
    const auto usePost = options.getParameterHandling() == juce::URL::ParameterHandling::inPostData;
    auto stream = std::make_unique<RegisteredStream> (url, usePost);

    if (deadline.has_value())
        stream->cancelAt (*deadline);

    if (options.getExtraHeaders().isNotEmpty())
        stream->withExtraHeaders (options.getExtraHeaders());

    if (options.getConnectionTimeoutMs() != 0)
        stream->withConnectionTimeout (options.getConnectionTimeoutMs());

    if (options.getHttpRequestCmd().isNotEmpty())
        stream->withCustomRequestCommand (options.getHttpRequestCmd());

    stream->withNumRedirectsToFollow (options.getNumRedirectsToFollow());

    const auto connected = stream->connect (nullptr);

    if (auto* status = options.getStatusCode())
        *status = stream->getStatusCode();

    if (auto* headers = options.getResponseHeaders())
        *headers = stream->getResponseHeaders();

    if (! connected || stream->isError())
        return nullptr;

    return stream;
}
} // namespace

std::unique_ptr<juce::InputStream> openRequestStream (const juce::URL& url, const juce::URL::InputStreamOptions& options)
{
    return openStream (url, options, std::nullopt);
}

std::unique_ptr<juce::InputStream> openRequestStream (const juce::URL& url, const juce::URL::InputStreamOptions& options,
                                                      std::chrono::steady_clock::time_point deadline)
{
    return openStream (url, options, deadline);
}

RefusedRequestsScope::RefusedRequestsScope()
{
    auto& registry = openStreams();
    const juce::ScopedLock guard (registry.lock);
    ++registry.refusingScopes;

    for (auto* stream : registry.streams)
        stream->cancel();
}

RefusedRequestsScope::~RefusedRequestsScope()
{
    auto& registry = openStreams();
    const juce::ScopedLock guard (registry.lock);
    --registry.refusingScopes;
}

bool requestStreamBrokeOff (juce::InputStream& stream)
{
    if (auto* registered = dynamic_cast<RegisteredStream*> (&stream))
        if (registered->hadFailedRead())
            return true;

    if (auto* web = dynamic_cast<juce::WebInputStream*> (&stream))
        return web->isError();

    return false;
}

int openRequestStreams()
{
    auto& registry = openStreams();
    const juce::ScopedLock guard (registry.lock);
    return (int) registry.streams.size();
}

} // namespace talvoren

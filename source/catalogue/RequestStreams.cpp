#include "RequestStreams.h"

#include <set>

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

// Listed from its construction, before it connects, until its destruction begins; cancel() is
// only ever called under the registry's lock, so never on a stream that is going.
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
        auto& registry = openStreams();
        const juce::ScopedLock guard (registry.lock);
        registry.streams.erase (this);
    }

   #if JUCE_WINDOWS
    // JUCE's WinINet stream ignores what InternetReadFile returns: a read that failed (a
    // connection that broke mid-body) reads as the body's end. The failure is still in the
    // thread's last error when the read returns, as nothing runs between the two.
    int read (void* buffer, int bytes) override
    {
        ::SetLastError (ERROR_SUCCESS);
        const auto got = juce::WebInputStream::read (buffer, bytes);

        if (got == 0 && bytes > 0 && ::GetLastError() != ERROR_SUCCESS)
            readFailed = true;

        return got;
    }
   #endif

    bool hadFailedRead() const { return readFailed; }

private:
    bool readFailed = false;
};
} // namespace

std::unique_ptr<juce::InputStream> openRequestStream (const juce::URL& url, const juce::URL::InputStreamOptions& options)
{
    const auto usePost = options.getParameterHandling() == juce::URL::ParameterHandling::inPostData;
    auto stream = std::make_unique<RegisteredStream> (url, usePost);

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

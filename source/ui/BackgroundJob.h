#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

namespace talvoren
{

/** The one way the window leaves the message thread. Every job runs on a thread of its own and
    holds only copies of what it needs; its result comes back to the message thread as a message
    that reaches the owner (a component) only while the owner still exists. Whether the result
    still applies (its guard value) is decided by the completion on the message thread, which
    also does whatever must happen before that test. */
namespace backgroundJobs
{
    /** Jobs whose threads have not yet ended, in the whole process. */
    inline std::atomic<int>& runningCount() noexcept
    {
        static std::atomic<int> count { 0 };
        return count;
    }

    /** Starts `body` on a new thread; the count above covers its whole run. */
    template <typename Body>
    void launch (Body&& body)
    {
        runningCount().fetch_add (1);

        // The framework's launch still holds a lock inside the new thread's object when it
        // returns, and that object deletes itself as soon as the job ends: a job that ends at
        // once (artwork from the cache) would free it under the launch. So the job waits until
        // the launch has returned.
        auto launched = std::make_shared<juce::WaitableEvent>();

        const auto started = juce::Thread::launch ([job = std::forward<Body> (body), launched]() mutable
        {
            launched->wait();
            job();
            runningCount().fetch_sub (1);
        });

        if (started)
            launched->signal();
        else
            runningCount().fetch_sub (1);
    }
}

/** What a job's body uses to hand a result back to its owner on the message thread. */
template <typename Owner>
class JobReply
{
public:
    explicit JobReply (Owner& owner) : safeOwner (&owner) {}

    /** Calls `finish (owner, result)` on the message thread, unless the owner has gone by then. */
    template <typename Result, typename Finish>
    void post (Result&& result, Finish&& finish) const
    {
        // Shared, so the message stays cheap to copy.
        auto shared = std::make_shared<std::decay_t<Result>> (std::forward<Result> (result));

        juce::MessageManager::callAsync ([owner = safeOwner, shared, finish = std::forward<Finish> (finish)]() mutable
        {
            if (auto* alive = owner.getComponent())
                finish (*alive, std::move (*shared));
        });
    }

private:
    juce::Component::SafePointer<Owner> safeOwner;
};

/** Runs `body (reply)` on a job thread; the body posts its results through the reply. */
template <typename Owner, typename Body>
void runBackgroundJob (Owner& owner, Body&& body)
{
    static_assert (std::is_base_of_v<juce::Component, Owner>);

    backgroundJobs::launch ([reply = JobReply<Owner> (owner), job = std::forward<Body> (body)]() mutable
    {
        job (reply);
    });
}

/** The common case: `work()` on a job thread, then `finish (owner, result)` on the message thread. */
template <typename Owner, typename Work, typename Finish>
void runBackgroundJob (Owner& owner, Work&& work, Finish&& finish)
{
    runBackgroundJob (owner, [work = std::forward<Work> (work), finish = std::forward<Finish> (finish)] (const JobReply<Owner>& reply) mutable
    {
        reply.post (work(), finish);
    });
}

} // namespace talvoren

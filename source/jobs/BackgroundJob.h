#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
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

    /** A job's body, of any callable type. */
    struct Job
    {
        virtual ~Job() = default;
        virtual void run() = 0;
    };

    template <typename Body>
    std::unique_ptr<Job> makeJob (Body&& body)
    {
        struct Holder : Job
        {
            explicit Holder (std::decay_t<Body>&& b) : body (std::move (b)) {}
            void run() override { body(); }
            std::decay_t<Body> body;
        };

        return std::make_unique<Holder> (std::decay_t<Body> (std::forward<Body> (body)));
    }

    /** Starts the job on a new thread that the process keeps track of until it has ended; the
        count above covers the job's whole run, its captures' destruction included. False when no
        thread could be started (the job is then dropped). */
    bool start (std::unique_ptr<Job> job);

    /** Starts `body` on a new thread, as start() does. */
    template <typename Body>
    void launch (Body&& body)
    {
        start (makeJob (std::forward<Body> (body)));
    }

    /** Waits up to timeoutMs for every job thread to end and joins those that have. True when none
        is left. Whoever calls it must see to it that no job is started meanwhile. */
    bool waitForAll (int timeoutMs);
}

/** Jobs that run in the order they were added, no more than a few at once: each running one
    takes the next waiting job when it ends. Waiting jobs hold no thread, and count as running
    (backgroundJobs::runningCount) from the moment they are added. */
class JobQueue
{
public:
    explicit JobQueue (int maxRunningJobs) : maxRunning (maxRunningJobs) {}

    template <typename Body>
    void add (Body&& body)
    {
        add (backgroundJobs::makeJob (std::forward<Body> (body)));
    }

    void add (std::unique_ptr<backgroundJobs::Job> job);

    /** The jobs running now (at most maxRunningJobs) and those waiting. */
    int runningJobs() const;
    int waitingJobs() const;

private:
    void runUntilEmpty();

    const int maxRunning;
    mutable std::mutex lock;
    std::deque<std::unique_ptr<backgroundJobs::Job>> waiting;
    int running = 0;
};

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

/** As above, with the job waiting in the queue for its turn. */
template <typename Owner, typename Work, typename Finish>
void runQueuedBackgroundJob (JobQueue& queue, Owner& owner, Work&& work, Finish&& finish)
{
    static_assert (std::is_base_of_v<juce::Component, Owner>);

    queue.add ([reply = JobReply<Owner> (owner), work = std::forward<Work> (work), finish = std::forward<Finish> (finish)]() mutable
    {
        reply.post (work(), finish);
    });
}

} // namespace talvoren

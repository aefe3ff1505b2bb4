#include "BackgroundJob.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <system_error>
#include <thread>
#include <vector>

namespace talvoren
{
namespace backgroundJobs
{
namespace
{
// Every job thread is joined, not detached: a module may be unloaded only once its threads have
// left its code, and only a join says that they have.
struct JobThreads
{
    std::mutex lock;
    std::condition_variable jobEnded;
    std::map<juce::uint64, std::thread> running;  // threads whose job has not ended
    std::vector<std::thread> ended;                // threads whose job has ended, not yet joined
    juce::uint64 nextId = 0;
};

JobThreads& jobThreads()
{
    // Never destroyed: a thread still running at exit must not find it gone, nor may its
    // std::thread be destroyed unjoined.
    static auto* threads = new JobThreads();
    return *threads;
}

void joinAll (std::vector<std::thread>& threads)
{
    for (auto& thread : threads)
        if (thread.joinable())
            thread.join();

    threads.clear();
}

void jobHasEnded (juce::uint64 id)
{
    auto& threads = jobThreads();
    const std::lock_guard<std::mutex> guard (threads.lock);

    if (auto found = threads.running.find (id); found != threads.running.end())
    {
        threads.ended.push_back (std::move (found->second));
        threads.running.erase (found);
    }

    runningCount().fetch_sub (1);
    threads.jobEnded.notify_all();
}
} // namespace

bool start (std::unique_ptr<Job> job)
{
    auto& threads = jobThreads();
    std::vector<std::thread> toJoin;
    bool started = false;

    {
        const std::lock_guard<std::mutex> guard (threads.lock);
        toJoin.swap (threads.ended);
        const auto id = threads.nextId++;
        runningCount().fetch_add (1);

        try
        {
            // The new thread reports its end under the lock, so only after it has been recorded.
            threads.running.emplace (id, std::thread ([id, body = std::move (job)]() mutable
            {
                body->run();
                body.reset();
                jobHasEnded (id);
            }));

            started = true;
        }
        catch (const std::system_error&)
        {
            runningCount().fetch_sub (1);
        }
    }

    // These have already ended their jobs; each join only waits for the thread's return.
    joinAll (toJoin);
    return started;
}

bool waitForAll (int timeoutMs)
{
    auto& threads = jobThreads();
    std::vector<std::thread> toJoin;
    bool none = false;

    {
        std::unique_lock<std::mutex> guard (threads.lock);
        none = threads.jobEnded.wait_for (guard, std::chrono::milliseconds (juce::jmax (0, timeoutMs)),
                                          [&threads] { return threads.running.empty(); });
        toJoin.swap (threads.ended);
    }

    joinAll (toJoin);
    return none;
}
} // namespace backgroundJobs

void JobQueue::add (std::unique_ptr<backgroundJobs::Job> job)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        waiting.push_back (std::move (job));

        // A running job takes this one when it ends.
        if (running >= maxRunning)
            return;

        ++running;
    }

    if (! backgroundJobs::start (backgroundJobs::makeJob ([this] { runUntilEmpty(); })))
    {
        const std::lock_guard<std::mutex> guard (lock);
        --running;
    }
}

void JobQueue::runUntilEmpty()
{
    for (;;)
    {
        std::unique_ptr<backgroundJobs::Job> next;

        {
            const std::lock_guard<std::mutex> guard (lock);

            if (waiting.empty())
            {
                --running;
                return;
            }

            next = std::move (waiting.front());
            waiting.pop_front();
        }

        next->run();
    }
}

int JobQueue::runningJobs() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return running;
}

int JobQueue::waitingJobs() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) waiting.size();
}

} // namespace talvoren

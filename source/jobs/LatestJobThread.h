#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace talvoren
{

/** One thread that runs only the newest of the jobs posted to it: a job posted while another
    runs replaces the one still waiting, so a burst of requests costs the running job and the
    last one, whatever its length. Posting never waits for a job. The thread starts with the
    first job and ends in stop() or the destructor. */
class LatestJobThread
{
public:
    LatestJobThread() = default;
    ~LatestJobThread();

    void post (std::function<void()> job);

    /** True while stop() has been called: a running job may ask it between its steps. */
    bool isStopping() const noexcept { return stopping.load(); }

    /** True once no job waits or runs. */
    bool isIdle() const;

    /** Drops the waiting job, asks the running one to give up and waits for it to end. */
    void stop();

private:
    void run();

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> waiting;
    bool running = false;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

} // namespace talvoren

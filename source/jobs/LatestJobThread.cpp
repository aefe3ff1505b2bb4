/*
 * Runs posted jobs on one thread that starts with the first post and holds at most one waiting
 * job. post() overwrites that job under the mutex and wakes run(), which takes it, runs it
 * unlocked and marks it running so isIdle() sees it. stop() sets stopping, drops the waiting job
 * and joins the thread.
 */
#include "LatestJobThread.h"

namespace talvoren
{

LatestJobThread::~LatestJobThread()
{
    stop();
}

void LatestJobThread::post (std::function<void()> job)
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (stopping.load())
        return;

    waiting = std::move (job);

    if (! thread.joinable())
        thread = std::thread ([this] { run(); });

    wake.notify_one();
}

bool LatestJobThread::isIdle() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return waiting == nullptr && ! running;
}

void LatestJobThread::stop()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
        waiting = nullptr;
        wake.notify_one();
    }

    if (thread.joinable())
        thread.join();
}

void LatestJobThread::run()
{
    std::unique_lock<std::mutex> lock (mutex);

    for (;;)
    {
        wake.wait (lock, [this] { return waiting != nullptr || stopping.load(); });

        if (stopping.load())
            return;

        auto job = std::move (waiting);
        // A moved-from std::function is left in an unspecified state, so it is cleared for the
        // wait predicate and for isIdle().
        waiting = nullptr;
        running = true;
        lock.unlock();
        job();
        job = nullptr;   // what the job holds goes before the thread sleeps again
        lock.lock();
        running = false;
    }
}

} // namespace talvoren

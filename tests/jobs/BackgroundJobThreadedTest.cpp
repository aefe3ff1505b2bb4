// The window's job threads: many jobs that end at once (an activity report to a quick service,
// an answer from a cache) must neither touch their thread's storage after it has gone nor be
// lost from the running count. The sanitizer builds see the first; every build the second.

#include "jobs/BackgroundJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace talvoren
{

TEST (BackgroundJobThreadedTest, JobsThatEndAtOnceAllRunAndAreCountedOut)
{
    constexpr int jobs = 300;
    std::atomic<int> ran { 0 };

    for (int i = 0; i < jobs; ++i)
        backgroundJobs::launch ([&ran] { ran.fetch_add (1); });

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 30000.0;

    while (backgroundJobs::runningCount().load() > 0 && juce::Time::getMillisecondCounterHiRes() < deadline)
        juce::Thread::sleep (1);

    EXPECT_EQ (backgroundJobs::runningCount().load(), 0);
    EXPECT_EQ (ran.load(), jobs);
}

namespace
{
int threadsOfThisProcess()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}

bool waitUntil (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 30000.0;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}
} // namespace

// 300 jobs given to a queue of four: four threads run while the rest wait without one, and every
// job runs once; the waiting ones count as running until they have.
TEST (BackgroundJobThreadedTest, AQueueRunsFourJobsAtOnceAndEveryOneOfThem)
{
    constexpr int jobs = 300;
    JobQueue queue (4);
    juce::WaitableEvent gate (true);
    std::atomic<int> active { 0 }, mostActive { 0 }, ran { 0 };

    // A sanitizer's runtime starts a thread of its own with the first thread it sees: one job
    // first, so that the counts below hold job threads only.
    backgroundJobs::launch ([] {});
    ASSERT_TRUE (backgroundJobs::waitForAll (5000));
    const auto threadsBefore = threadsOfThisProcess();

    for (int i = 0; i < jobs; ++i)
    {
        queue.add ([&]
        {
            const auto now = active.fetch_add (1) + 1;
            auto seen = mostActive.load();

            while (now > seen && ! mostActive.compare_exchange_weak (seen, now)) {}

            gate.wait();
            active.fetch_sub (1);
            ran.fetch_add (1);
        });
    }

    ASSERT_TRUE (waitUntil ([&] { return active.load() == 4; }));
    EXPECT_EQ (queue.runningJobs(), 4);
    EXPECT_EQ (queue.waitingJobs(), jobs - 4);
    EXPECT_LE (threadsOfThisProcess(), threadsBefore + 4);
    EXPECT_EQ (backgroundJobs::runningCount().load(), 4);

    gate.signal();
    ASSERT_TRUE (waitUntil ([] { return backgroundJobs::runningCount().load() == 0; }));
    EXPECT_TRUE (backgroundJobs::waitForAll (5000));
    EXPECT_EQ (ran.load(), jobs);
    EXPECT_EQ (mostActive.load(), 4);
    EXPECT_EQ (queue.runningJobs(), 0);
    EXPECT_LE (threadsOfThisProcess(), threadsBefore) << "every job thread has been joined";
}

} // namespace talvoren

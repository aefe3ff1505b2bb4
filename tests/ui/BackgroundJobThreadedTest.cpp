// The window's job threads: many jobs that end at once (an activity report to a quick service,
// an answer from a cache) must neither touch their thread's storage after it has gone nor be
// lost from the running count. The sanitizer builds see the first; every build the second.

#include "ui/BackgroundJob.h"

#include <gtest/gtest.h>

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

} // namespace talvoren

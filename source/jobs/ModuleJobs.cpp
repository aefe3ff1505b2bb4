#include "ModuleJobs.h"

#include "catalogue/RequestStreams.h"
#include "jobs/BackgroundJob.h"

#include <atomic>

namespace talvoren
{
namespace
{
// Long enough for a report to a service that answers; far below the network's time-outs.
constexpr int jobGraceMs = 300;
constexpr int cancelledJobWaitMs = 3000;

std::atomic<int>& liveGuards()
{
    static std::atomic<int> count { 0 };
    return count;
}
} // namespace

ModuleJobsGuard::ModuleJobsGuard()
{
    liveGuards().fetch_add (1);
}

ModuleJobsGuard::~ModuleJobsGuard()
{
    if (liveGuards().fetch_sub (1) == 1)
        endAllJobs (jobGraceMs, cancelledJobWaitMs);
}

bool endAllJobs (int graceMs, int waitMs)
{
    if (backgroundJobs::waitForAll (graceMs))
        return true;

    const RefusedRequestsScope refused;
    return backgroundJobs::waitForAll (waitMs);
}

} // namespace talvoren

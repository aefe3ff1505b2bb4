#pragma once

namespace talvoren
{

/** Held by every processor. A host may unload the module once the last processor has gone, and
    a job thread still running then would return into code that is no longer there: so the last
    one to go lets the running jobs end on their own for a moment (a closing activity report),
    then cancels every open request and waits, for a bounded time, until no job runs. */
class ModuleJobsGuard
{
public:
    ModuleJobsGuard();
    ~ModuleJobsGuard();

    ModuleJobsGuard (const ModuleJobsGuard&) = delete;
    ModuleJobsGuard& operator= (const ModuleJobsGuard&) = delete;
};

/** The step the last guard takes: waits up to graceMs for the jobs to end, then cancels the open
    requests (and any opened meanwhile) and waits up to waitMs more. True when no job runs. */
bool endAllJobs (int graceMs, int waitMs);

} // namespace talvoren

#pragma once

#include "jobs/BackgroundJob.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace talvoren
{

/** Runs tasks on a background job one after another, in the order they were added: a task never
    starts before the one added earlier has ended. Adding only queues the task (and starts a job
    when none is draining the queue), so the message thread never waits for a task.

    Tasks hold copies of what they need, like every job. The queue's state is shared with the
    draining job, so tasks added just before the owner goes (the window's "closed" report) still
    run, after the ones before them. */
class SerialJobQueue
{
public:
    SerialJobQueue() = default;

    void add (std::function<void()> task)
    {
        {
            const std::lock_guard<std::mutex> hold (state->lock);
            state->tasks.push_back (std::move (task));

            if (state->draining)
                return;

            state->draining = true;
        }

        backgroundJobs::launch ([shared = state] { drain (*shared); });
    }

    /** The tasks added that have not started yet. */
    int waitingTasks() const
    {
        const std::lock_guard<std::mutex> hold (state->lock);
        return (int) state->tasks.size();
    }

private:
    struct State
    {
        std::mutex lock;
        std::deque<std::function<void()>> tasks;
        bool draining = false;
    };

    static void drain (State& queue)
    {
        for (;;)
        {
            std::function<void()> next;

            {
                const std::lock_guard<std::mutex> hold (queue.lock);

                if (queue.tasks.empty())
                {
                    queue.draining = false;
                    return;
                }

                next = std::move (queue.tasks.front());
                queue.tasks.pop_front();
            }

            next();
        }
    }

    std::shared_ptr<State> state = std::make_shared<State>();

    JUCE_DECLARE_NON_COPYABLE (SerialJobQueue)
};

} // namespace talvoren

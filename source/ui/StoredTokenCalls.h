#pragma once

#include "jobs/SerialJobQueue.h"

namespace talvoren
{

/** The one queue of the process for reading, writing and deleting the stored token. Every window
    of every instance shares the store's one entry, so a window's read must come after the write
    or delete that an earlier window asked for, however slow the store is to make it. */
SerialJobQueue& storedTokenCalls();

} // namespace talvoren

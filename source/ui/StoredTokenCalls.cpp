#include "StoredTokenCalls.h"

namespace talvoren
{

SerialJobQueue& storedTokenCalls()
{
    // Never destroyed: a window that closes as the process ends may still add a call.
    static auto* queue = new SerialJobQueue();
    return *queue;
}

} // namespace talvoren

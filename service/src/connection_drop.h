#pragma once

#include <string>

namespace talvoren::service
{
// Shuts down the server's socket of the connection between these two ports, so that the client
// sees the connection close without any answer. The HTTP library gives handlers no socket, so the
// process's open sockets are searched for the one with these endpoints. False when none matched.
bool dropConnection (int localPort, int remotePort);
} // namespace talvoren::service

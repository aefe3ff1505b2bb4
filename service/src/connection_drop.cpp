/*
 * Finds this process's sockets connected between two ports and shuts them down. It walks
 * /proc/self/fd, asks each numeric descriptor for its peer and local address, and compares only
 * the port numbers, not the hosts. Each match is shut down in both directions, and the result
 * tells whether any matched.
 */
#include "connection_drop.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

namespace talvoren::service
{
namespace
{
int portOf (const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs (reinterpret_cast<const sockaddr_in&> (address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs (reinterpret_cast<const sockaddr_in6&> (address).sin6_port);
    // Other address families give -1.
    return -1;
}
} // namespace

bool dropConnection (int localPort, int remotePort)
{
    DIR* directory = opendir ("/proc/self/fd");
    if (directory == nullptr)
        return false;
    bool dropped = false;
    while (auto* entry = readdir (directory))
    {
        char* end = nullptr;
        long fd = std::strtol (entry->d_name, &end, 10);
        // Names that are not wholly digits, such as "." and "..", are skipped.
        if (end == entry->d_name || *end != '\0')
            continue;
        sockaddr_storage peer {};
        sockaddr_storage local {};
        socklen_t peerSize = sizeof peer;
        socklen_t localSize = sizeof local;
        // Descriptors that are not connected sockets fail here and are skipped.
        if (getpeername (static_cast<int> (fd), reinterpret_cast<sockaddr*> (&peer), &peerSize) != 0)
            continue;
        if (getsockname (static_cast<int> (fd), reinterpret_cast<sockaddr*> (&local), &localSize) != 0)
            continue;
        if (portOf (peer) == remotePort && portOf (local) == localPort)
        {
            // shutdown, not close: the descriptor stays open for the code that owns it, and every
            // socket that matches is shut down, not just the first.
            shutdown (static_cast<int> (fd), SHUT_RDWR);
            dropped = true;
        }
    }
    closedir (directory);
    return dropped;
}
} // namespace talvoren::service

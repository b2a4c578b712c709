#include "platform/web/UdpSocketCap.h"

#include <atomic>
#include <cerrno>

#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> capped{false};
std::atomic<long> room{qfm::kUnlimitedSocketRoom};

bool networkSocket(int domain, int type)
{
    const int kind = type & ~(SOCK_NONBLOCK | SOCK_CLOEXEC);
    return (domain == AF_INET || domain == AF_INET6) && (kind == SOCK_DGRAM || kind == SOCK_STREAM);
}

} // namespace

// Every socket the process makes passes here, the engine's too: the
// program exports this one, which the libraries it loads then call.
extern "C" int socket(int domain, int type, int protocol)
{
    if (capped.load(std::memory_order_relaxed) && networkSocket(domain, type) &&
        !qfm::takeSocketRoom()) {
        errno = EMFILE;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_socket, domain, type, protocol));
}

namespace qfm {

void capUdpSockets()
{
    capped = true;
}

void setSocketRoom(long left)
{
    room.store(left, std::memory_order_relaxed);
}

bool takeSocketRoom()
{
    if (!capped.load(std::memory_order_relaxed))
        return true;
    // Taken past zero, the count stays below it until the next look sets
    // it again.
    return room.fetch_sub(1, std::memory_order_relaxed) > 0;
}

} // namespace qfm

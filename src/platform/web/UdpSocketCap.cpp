#include "platform/web/UdpSocketCap.h"

#include <atomic>
#include <cerrno>

#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> capped{false};
std::atomic<long> room{qfm::kUnlimitedSocketRoom};

// How far past its room a new socket of `domain` and `type` may still be
// made: a UDP one not at all; a TCP one a little (all of the engine's go
// to the relay, which takes no new client once the room is used up, and
// a refused one fails the request it was for); any other always.
constexpr long kAlways = -1;
constexpr long kTcpPastTheRoom = 32;

long pastTheRoom(int domain, int type)
{
    if (domain != AF_INET && domain != AF_INET6)
        return kAlways;
    const int kind = type & ~(SOCK_NONBLOCK | SOCK_CLOEXEC);
    return kind == SOCK_DGRAM ? 0 : kind == SOCK_STREAM ? kTcpPastTheRoom : kAlways;
}

} // namespace

// Every socket the process makes passes here, the engine's too: the
// program exports this one, which the libraries it loads then call.
extern "C" int socket(int domain, int type, int protocol)
{
    const long past = capped.load(std::memory_order_relaxed) ? pastTheRoom(domain, type) : kAlways;
    if (past != kAlways && !qfm::takeSocketRoom(past)) {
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

bool takeSocketRoom(long past)
{
    if (!capped.load(std::memory_order_relaxed))
        return true;
    // Taken past zero, the count stays below it until the next look sets
    // it again.
    return room.fetch_sub(1, std::memory_order_relaxed) > -past;
}

} // namespace qfm

#include "platform/web/UdpSocketCap.h"

#include <atomic>
#include <cerrno>

#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> capped{false};
std::atomic<long> room{qfm::kUnlimitedSocketRoom};

// Whether a new socket of `domain` and `type` needs room: a UDP one does;
// a TCP one only uses it up (all of the engine's go to the relay, and one
// refused while a page left behind still asks for more would fail the
// next page's request), any other neither.
enum class Room { None, Takes, Needs };

Room roomOf(int domain, int type)
{
    if (domain != AF_INET && domain != AF_INET6)
        return Room::None;
    const int kind = type & ~(SOCK_NONBLOCK | SOCK_CLOEXEC);
    return kind == SOCK_DGRAM ? Room::Needs : kind == SOCK_STREAM ? Room::Takes : Room::None;
}

} // namespace

// Every socket the process makes passes here, the engine's too: the
// program exports this one, which the libraries it loads then call.
extern "C" int socket(int domain, int type, int protocol)
{
    const Room room = capped.load(std::memory_order_relaxed) ? roomOf(domain, type) : Room::None;
    if (room != Room::None && !qfm::takeSocketRoom() && room == Room::Needs) {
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

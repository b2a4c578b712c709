#include "platform/web/UdpSocketCap.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> capped{false};
std::atomic<long> room{qfm::kUnlimitedSocketRoom};
// What the relay's connections may still take of the room.
std::atomic<long> relayReserve{0};
// A UDP socket was refused since the watch last found room for them.
std::atomic<bool> udpRefused{false};
// The relay takes no client now.
std::atomic<bool> relayFull{false};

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

// A UDP socket takes room only past what the relay's clients may still
// take. Taken past that, the count stays there until the next look sets
// it again.
bool takeUdpRoom()
{
    return room.fetch_sub(1, std::memory_order_relaxed) >
           relayReserve.load(std::memory_order_relaxed);
}

// A TCP socket is turned away while the relay takes no client and the
// room is counted (a page from outside is watched): the engine makes its
// sockets as fast as a page asks, faster than the relay turns them away.
bool refusedByTheRelay()
{
    return relayFull.load(std::memory_order_relaxed) &&
           room.load(std::memory_order_relaxed) < qfm::kUnlimitedSocketRoom / 2;
}

} // namespace

// Every socket the process makes passes here, the engine's too: the
// program exports this one, which the libraries it loads then call.
extern "C" int socket(int domain, int type, int protocol)
{
    const Room kind = capped.load(std::memory_order_relaxed) ? roomOf(domain, type) : Room::None;
    if (kind == Room::Takes) {
        if (refusedByTheRelay()) {
            errno = EMFILE;
            return -1;
        }
        qfm::takeSocketRoom();
    } else if (kind == Room::Needs && !takeUdpRoom()) {
        udpRefused.store(true, std::memory_order_relaxed);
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

void reserveForRelay(long change)
{
    relayReserve.fetch_add(change, std::memory_order_relaxed);
}

void setRelayFull(bool full)
{
    relayFull.store(full, std::memory_order_relaxed);
}

int relaySocket(int domain, int type, int protocol)
{
    takeSocketRoom();
    return static_cast<int>(::syscall(SYS_socket, domain, type, protocol));
}

long relayReserveLeft()
{
    return std::max(0L, relayReserve.load(std::memory_order_relaxed));
}

bool udpSocketsRefused()
{
    return udpRefused.load(std::memory_order_relaxed);
}

void forgetUdpRefusals()
{
    udpRefused.store(false, std::memory_order_relaxed);
}

} // namespace qfm

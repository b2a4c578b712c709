#include "platform/web/UdpSocketCap.h"

#include "platform/base/DescriptorUse.h"

#include <atomic>
#include <cerrno>

#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> capped{false};

// Just above the ceiling, where the descriptor watch lets the pages go:
// the process stays there, for the watch to see, until it has.
constexpr long kAboveCeiling = 32;

bool refused(int domain, int type)
{
    if (!capped.load(std::memory_order_relaxed) || (domain != AF_INET && domain != AF_INET6) ||
        (type & ~(SOCK_NONBLOCK | SOCK_CLOEXEC)) != SOCK_DGRAM)
        return false;
    const qfm::DescriptorUse use = qfm::currentDescriptorUse();
    return use.open >= 0 && use.ceiling >= 0 && use.open >= use.ceiling + kAboveCeiling;
}

} // namespace

// Every socket the process makes passes here, the engine's too: the
// program exports this one, which the libraries it loads then call.
extern "C" int socket(int domain, int type, int protocol)
{
    if (refused(domain, type)) {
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

} // namespace qfm

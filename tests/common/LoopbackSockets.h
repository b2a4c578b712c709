#pragma once

// Plain sockets on 127.0.0.1 for the tests' far ends and clients, where a
// Qt socket would hide what the kernel does (half-closes, full queues,
// connections still on their way).

#include <QtGlobal>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qfm::test {

/// 127.0.0.1:`port`.
inline sockaddr_in loopbackAddress(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

/// A socket listening on 127.0.0.1 at a port of the kernel's choice; -1 on
/// failure. A `backlog` of 0 holds one connection that is not taken.
/// `flags`: further socket flags (`SOCK_NONBLOCK`).
inline int listenOnLoopback(int backlog, int flags = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address = loopbackAddress(0);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// A socket connected to 127.0.0.1:`port`, or with `SOCK_NONBLOCK` in
/// `flags` one that may still be on its way; -1 on failure.
/// `receiveBuffer`: what the kernel holds for it unread (0: its own choice).
inline int connectToLoopback(quint16 port, int flags = 0, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    if (fd < 0)
        return -1;
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address = loopbackAddress(port);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// The local port of the socket `fd`.
inline quint16 localPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    return ntohs(address.sin_port);
}

} // namespace qfm::test

// A relay in a process with no descriptor left, for the relay's test: it
// says its port, takes every free descriptor and says "full", waits for
// "go" (a client is waiting by then), waits until the relay has tried to
// take the client three times, says how many times it tried, frees the
// descriptors and runs until its input ends.
#include "platform/web/ReachableHosts.h"
#include "platform/web/SocksRelay.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::atomic<int> acceptCalls{0};

} // namespace

// Every accept of the process passes here (the program exports it, so the
// network library's calls find it first) and is counted.
extern "C" int accept4(int fd, sockaddr *address, socklen_t *length, int flags)
{
    using Accept4 = int (*)(int, sockaddr *, socklen_t *, int);
    static const auto next = reinterpret_cast<Accept4>(dlsym(RTLD_NEXT, "accept4"));
    ++acceptCalls;
    return next(fd, address, length, flags);
}

extern "C" int accept(int fd, sockaddr *address, socklen_t *length)
{
    return accept4(fd, address, length, 0);
}

int main(int argc, char **argv)
{
    // Few descriptors, so that taking all of them is quick.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = 128;
    setrlimit(RLIMIT_NOFILE, &limit);
    QCoreApplication app(argc, argv);
    qfm::SocksRelay relay(std::make_shared<qfm::ReachableHosts>(), {.acceptRetryMs = 200});
    std::printf("port %u\n", unsigned(relay.port()));
    std::fflush(stdout);

    std::vector<int> taken;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        taken.push_back(fd);
    std::printf("full\n");
    std::fflush(stdout);

    char line[64];
    if (!std::fgets(line, sizeof line, stdin))
        return 1;
    const int before = acceptCalls;
    // The relay's thread tries on its own; this one only looks now and then.
    for (int i = 0; i < 2000 && acceptCalls - before < 3; ++i)
        ::usleep(10000);
    std::printf("attempts %d\n", acceptCalls - before);
    std::fflush(stdout);
    for (int fd : taken)
        ::close(fd);
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return 0;
}

#pragma once

#include <algorithm>
#include <climits>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace qfm {

/// What the process holds of its descriptors, and the most that pages from
/// outside may bring it to.
struct DescriptorUse {
    long open = 0;
    long ceiling = 0;
};

/// The most descriptors the process may hold while pages from outside are
/// shown, under a soft limit of `limit`. The rest stays free for all else
/// the program needs at any moment: the next page (its renderer's channels
/// and shared memory), a new book's files and their temporary copies, a
/// helper program's pipes. That is a quarter of the limit, and never less
/// than 256, which holds the next page and a new book together with room
/// to spare at a limit of 1,024; a limit too small to leave 256 keeps half
/// of it free. However high the limit, no page needs more than
/// `kMostDescriptorsForPages`, and a look at what the process holds stays
/// short.
constexpr long kMostDescriptorsForPages = 4096;
constexpr long descriptorCeiling(long limit)
{
    constexpr long kLeastFree = 256;
    const long free = std::max(limit / 4, kLeastFree);
    return std::min(limit > 2 * free ? limit - free : limit / 2, kMostDescriptorsForPages);
}

/// The descriptors the process holds now, as the system lists them; -1
/// when it cannot tell. The listing is kept open from the first call on,
/// so it still counts when the process has no descriptor left to open it
/// (which is when it matters most); it is not counted itself. The count
/// stops once it passes `most`: past that, the caller only needs to know
/// that it did.
inline long openDescriptors(long most = LONG_MAX)
{
    static std::mutex lock;
    static const int listing = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return -1;
    const std::lock_guard<std::mutex> held(lock);
    if (::lseek(listing, 0, SEEK_SET) != 0)
        return -1;
    long count = 0;
    alignas(dirent64) char buffer[8192];
    while (count <= most) {
        const ssize_t read = ::getdents64(listing, buffer, sizeof buffer);
        if (read < 0)
            return -1;
        if (read == 0)
            break;
        for (ssize_t at = 0; at < read;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer + at);
            if (entry->d_name[0] != '.')
                ++count;
            at += entry->d_reclen;
        }
    }
    return count - 1;
}

/// The process's use of its descriptors now, against its soft limit now;
/// counted only a little past the ceiling.
inline DescriptorUse currentDescriptorUse()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return {openDescriptors(kMostDescriptorsForPages * 2), -1};
    const long ceiling = descriptorCeiling(long(limit.rlim_cur));
    return {openDescriptors(ceiling * 2), ceiling};
}

} // namespace qfm

/*
 * Replaces the C library's rename, renameat, renameat2, unlink and fsync in the process it is
 * linked into, calling the kernel through syscall instead. rename and renameat both go through
 * renameat2, so each rename is reported once. Reports and waits depend on the shared flag
 * g_asking: once it is false, successful calls just return.
 */
#include "StepReports.h"

#include <cstdio>
#include <string>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Becomes false when standard input ends or fails, or when stopAskingForSteps is called, and never
// becomes true again.
bool g_asking = true;

void reportAndWait(const char *what, const char *path)
{
    if (!g_asking)
        return;
    std::printf("%s %s\n", what, path);
    // Flushed so that the test reading the pipe gets the line before this process blocks on its
    // input.
    std::fflush(stdout);
    char go = 0;
    // A return of 0 (input closed) or -1 ends all later waiting.
    if (::read(STDIN_FILENO, &go, 1) != 1)
        g_asking = false;
}

} // namespace

void qfm::test::stopAskingForSteps()
{
    g_asking = false;
}

// The program's writers rename and remove files through these C functions;
// defined here, they take the place of the C library's in this process.
extern "C" int renameat2(int fromFolder, const char *from, int toFolder, const char *to,
                         unsigned int flags) noexcept
{
    // The call goes straight to the kernel, because calling ::renameat2 here would call this same
    // function.
    const long result = ::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags);
    if (result == 0)
        reportAndWait("rename", to);
    return int(result);
}

extern "C" int renameat(int fromFolder, const char *from, int toFolder, const char *to) noexcept
{
    return renameat2(fromFolder, from, toFolder, to, 0);
}

extern "C" int rename(const char *from, const char *to) noexcept
{
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, 0);
}

extern "C" int fsync(int fd)
{
    const long result = ::syscall(SYS_fsync, fd);
    struct stat info {};
    if (result == 0 && g_asking && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        char path[PATH_MAX] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        // readlink writes no terminating zero; the zeroed array and the size minus one leave one
        // in place.
        if (::readlink(link.c_str(), path, sizeof path - 1) > 0) {
            std::printf("sync %s\n", path);
            std::fflush(stdout);
        }
    }
    return int(result);
}

extern "C" int unlink(const char *path) noexcept
{
    // Made as unlinkat on the current folder with flags 0, so removing a folder fails here as it
    // does with unlink.
    const long result = ::syscall(SYS_unlinkat, AT_FDCWD, path, 0);
    if (result == 0)
        reportAndWait("unlink", path);
    return int(result);
}

// A second process for the crash tests of the page changes: it works on a
// book as the page editor does, and the test ends it with SIGKILL between
// any two of its file operations.
//
//   qfm_page_change_child insert|delete <shelf> <book> <page>
//     holds the book's lock, reads the book, inserts a page before <page>
//     (or deletes <page>) and prints "done".
//   qfm_page_change_child read <shelf> <book>
//     holds the book's lock, reads the book and prints "done".
//   qfm_page_change_child hold <shelf> <book>
//     holds the book's lock, prints "locked" and keeps it until its
//     standard input closes.
//
// After each rename and each removal of a file the child prints
// "rename <path>" or "unlink <path>" and waits for one byte on its standard
// input before it goes on; at the end of its input it goes on without
// asking again. So the test knows how far the change has got, and kills the
// child at the very moment it chooses. A folder synced to disk is reported
// as "sync <path>", without a wait, so that the test sees the order in which
// the names reach the disk.
#include "book/clsLab.h"
#include "core/AppState.h"
#include "core/BookLock.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool g_asking = true;

void reportAndWait(const char *what, const char *path)
{
    if (!g_asking)
        return;
    std::printf("%s %s\n", what, path);
    std::fflush(stdout);
    char go = 0;
    if (::read(STDIN_FILENO, &go, 1) != 1)
        g_asking = false;
}

} // namespace

// The program's writers rename and remove files through these C functions;
// defined here, they take the place of the C library's in this process.
extern "C" int renameat2(int fromFolder, const char *from, int toFolder, const char *to,
                         unsigned int flags) noexcept
{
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
        if (::readlink(link.c_str(), path, sizeof path - 1) > 0) {
            std::printf("sync %s\n", path);
            std::fflush(stdout);
        }
    }
    return int(result);
}

extern "C" int unlink(const char *path) noexcept
{
    const long result = ::syscall(SYS_unlinkat, AT_FDCWD, path, 0);
    if (result == 0)
        reportAndWait("unlink", path);
    return int(result);
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4)
        return 2;
    const QString mode = args.at(1);

    qfm::AppState app;
    qfm::clsLab book(app);
    book.TopDir = args.at(2) + QLatin1Char('/');
    book.LabType = QStringLiteral("Software");
    book.LabCategory = QStringLiteral("Editors");
    book.CurrentFormat = QStringLiteral("Book");
    book.LabName = args.at(3);

    // The holder is told when to let go, not when to go on.
    if (mode == QLatin1String("hold"))
        g_asking = false;
    qfm::BookLock lock;
    if (const qfm::Status locked = lock.lock(book.labPath()); !locked) {
        std::cerr << locked.message().toStdString() << std::endl;
        return 3;
    }
    if (mode == QLatin1String("hold")) {
        std::cout << "locked" << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        return 0;
    }

    if (const qfm::Status read = book.readLabFile(); !read) {
        std::cerr << read.message().toStdString() << std::endl;
        return 4;
    }
    if (mode == QLatin1String("read")) {
        std::cout << "done" << std::endl;
        return 0;
    }
    if (args.size() < 5)
        return 2;
    book.SlideIndex = std::int16_t(args.at(4).toInt());
    const qfm::Status changed =
        mode == QLatin1String("insert") ? book.InsertSlide() : book.DeleteSlide();
    if (!changed) {
        std::cerr << changed.message().toStdString() << std::endl;
        return 5;
    }
    std::cout << "done" << std::endl;
    return 0;
}

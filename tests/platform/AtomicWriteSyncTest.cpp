// What the writers of whole files sync, seen from inside the process: the
// test executable has its own `fsync`, which the program's code (linked in
// statically) calls in place of the C library's; it notes each call for a
// test that watches, then syncs as the C library does. A power cut cannot
// be had in a test, but what is synced, and when, decides what one leaves.
#include "platform/fs/AtomicWrite.h"

#include "FileSysTestFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <mutex>

namespace fs = qfm::FileSys;
using qfm::test::FileSysTest;
using qfm::test::readFile;
using qfm::test::writeFile;

namespace {

std::mutex g_watchMutex;
std::function<void(int fd)> g_watch;

/// While it lives, `onSync` sees every descriptor the process syncs,
/// before it is synced.
class SyncWatch {
  public:
    explicit SyncWatch(std::function<void(int fd)> onSync)
    {
        const std::lock_guard lock(g_watchMutex);
        g_watch = std::move(onSync);
    }
    ~SyncWatch()
    {
        const std::lock_guard lock(g_watchMutex);
        g_watch = nullptr;
    }
    SyncWatch(const SyncWatch &) = delete;
    SyncWatch &operator=(const SyncWatch &) = delete;
};

} // namespace

extern "C" int fsync(int fd)
{
    using Sync = int (*)(int);
    static const Sync sync = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fsync"));
    {
        const std::lock_guard lock(g_watchMutex);
        if (g_watch)
            g_watch(fd);
    }
    return sync(fd);
}

// The renames of a group are names in their folders: each folder is synced,
// once, after the last rename, so that no power cut can bring back the
// files the group replaced. A folder where nothing was renamed (its file
// held the bytes already) is left alone.
TEST_F(FileSysTest, FilesWrittenTogetherHaveEachOfTheirFoldersSyncedOnceAfterTheLastRename)
{
    makeFolder("a");
    makeFolder("b");
    makeFolder("c");
    const QList<QPair<QString, QByteArray>> files{{path("a/one.txt"), "one new"},
                                                  {path("b/three.txt"), "three new"},
                                                  {path("a/two.txt"), "two new"},
                                                  {path("c/same.txt"), "same"}};
    writeFile(path("a/one.txt"), "one old");
    writeFile(path("b/three.txt"), "three old");
    writeFile(path("c/same.txt"), "same");

    QStringList folderSyncs;
    QStringList folderSyncsBeforeTheRenames;
    {
        const SyncWatch watch([&](int fd) {
            struct stat info {};
            if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode))
                return;
            const QString folder =
                QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
            folderSyncs << folder;
            for (const auto &[file, bytes] : files) {
                if (readFile(file) != bytes)
                    folderSyncsBeforeTheRenames << folder;
            }
        });
        const qfm::Status written = fs::writeFilesTogether(files);
        ASSERT_TRUE(written) << written.message().toStdString();
    }
    for (const auto &[file, bytes] : files)
        EXPECT_EQ(readFile(file), bytes) << file.toStdString();
    EXPECT_EQ(folderSyncs, QStringList({QFileInfo(path("a")).canonicalFilePath(),
                                        QFileInfo(path("b")).canonicalFilePath()}));
    EXPECT_EQ(folderSyncsBeforeTheRenames, QStringList());
}

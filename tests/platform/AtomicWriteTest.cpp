/*
 * Tests the FileSys writers of whole files: copyFile, writeFileAtomic in its Sync and Unchanged
 * modes, and writeFilesTogether. Each test builds what it needs in the fixture's folder (files,
 * links, a pipe, a read-only folder, a file size limit, a umask), writes, then checks bytes,
 * inodes, permissions and the folder listing. The checks are these: a replaced file is whole, a
 * failed write leaves the old file and no temporary file, and a link's target is never written.
 * currentUmask reads the mask; PermissionsBindRoot makes permission checks apply to the superuser.
 */
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/Leftovers.h"

#include "FileSysTestFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>

namespace fs = qfm::FileSys;
using qfm::test::allByteValues;
using qfm::test::FileSizeLimit;
using qfm::test::FileSysTest;
using qfm::test::readFile;
using qfm::test::writeFile;

namespace {

/// The process's umask, which only setting it can tell.
mode_t currentUmask()
{
    // umask reports the old mask only by setting a new one, so it is set to 0 and put back at
    // once; a mask of 022 read this way is restored as 022.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

/// While it lives, the permissions of files and folders bind this thread
/// even when it runs as the superuser (as the tests do in CI): the rights
/// to pass over them are taken out of the thread's effective capabilities
/// and given back at the end. Nothing changes for another user.
class PermissionsBindRoot {
  public:
    // For a user other than root, permissions bind already, so the guard is active and changes
    // nothing. As root it reads the thread's capability sets, clears three override capabilities
    // from the effective set only, and writes the result. active() is true only if that write
    // succeeded.
    PermissionsBindRoot()
    {
        if (::geteuid() != 0) {
            m_active = true;
            return;
        }
        // If capget fails, both flags stay false: the test sees an inactive guard and nothing is
        // restored.
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct narrowed[2] = {m_saved[0], m_saved[1]};
        // Capability numbers are split over two 32-bit words: CAP_DAC_READ_SEARCH, 2, is bit 2 of
        // word 0. Only effective bits are cleared; the permitted set keeps them, so the destructor
        // can raise them again.
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            narrowed[capability / 32].effective &= ~(1u << (capability % 32));
        m_active = m_narrowed = ::syscall(SYS_capset, &m_header, narrowed) == 0;
    }
    // Restores the saved sets only if the narrowing took effect.
    ~PermissionsBindRoot()
    {
        if (m_narrowed)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    PermissionsBindRoot(const PermissionsBindRoot &) = delete;
    PermissionsBindRoot &operator=(const PermissionsBindRoot &) = delete;

    bool active() const { return m_active; }

  private:
    // Version 3 carries two data words, hence the arrays of two; pid 0 means the calling thread.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
    bool m_narrowed = false;
};

} // namespace

TEST_F(FileSysTest, CopyFileHonoursOverwrite)
{
    const QByteArray binary = allByteValues();
    writeFile(path("a.bin"), binary);
    writeFile(path("b.bin"), "old");

    // With overwrite false, an existing target is refused, the message names it, and its old bytes
    // stay.
    const qfm::Status refused = fs::copyFile(path("a.bin"), path("b.bin"), false);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.message().contains(path("b.bin"))) << refused.message().toStdString();
    EXPECT_EQ(readFile(path("b.bin")), "old");

    ASSERT_TRUE(fs::copyFile(path("a.bin"), path("b.bin"), true));
    EXPECT_EQ(readFile(path("b.bin")), binary);
    ASSERT_TRUE(fs::copyFile(path("a.bin"), path("c.bin"), false));
    EXPECT_EQ(readFile(path("c.bin")), binary);

    // Onto itself: nothing to do, and above all nothing lost.
    ASSERT_TRUE(fs::copyFile(path("a.bin"), path("a.bin"), true));
    EXPECT_EQ(readFile(path("a.bin")), binary);

    // A missing source is named in the message, and no destination is made.
    const qfm::Status missing = fs::copyFile(path("none.bin"), path("d.bin"), true);
    EXPECT_FALSE(missing);
    EXPECT_TRUE(missing.message().contains(path("none.bin"))) << missing.message().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("d.bin")));
}

// The author's files are synced before the rename; pages the program can
// make again are not. Both replace a file whole or leave it as it was.
using Writer = qfm::Status (*)(const QString &, const QByteArray &);
// Each test below runs every writer in turn, so the three modes share each guarantee.
const std::pair<const char *, Writer> kWriters[] = {
    {"synced",
     [](const QString &path, const QByteArray &bytes) {
         return fs::writeFileAtomic(path, bytes, fs::Sync::ToDisk);
     }},
    {"regenerable",
     [](const QString &path, const QByteArray &bytes) {
         return fs::writeFileAtomic(path, bytes, fs::Sync::No);
     }},
    {"regenerable, unchanged kept",
     [](const QString &path, const QByteArray &bytes) {
         return fs::writeFileAtomic(path, bytes, fs::Sync::No, fs::Unchanged::Keep);
     }},
};

TEST_F(FileSysTest, WriteFileAtomicReplacesTheWholeFile)
{
    for (const auto &[name, write] : kWriters) {
        SCOPED_TRACE(name);
        writeFile(path("f.txt"), "a much longer old content");
        // Owner-only permissions let the check below tell a replacement that kept them from one
        // given the defaults of a new file.
        QFile::setPermissions(path("f.txt"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The new bytes are shorter than the old ones, so any tail of the old file left behind
        // would show.
        ASSERT_TRUE(write(path("f.txt"), "new"));
        EXPECT_EQ(readFile(path("f.txt")), "new");
        // An empty write still makes a regular file.
        ASSERT_TRUE(write(path("empty.txt"), QByteArray()));
        EXPECT_TRUE(QFileInfo(path("empty.txt")).isFile());
        // Only the two targets: no temporary file stays beside them.
        EXPECT_EQ(entries(""), QStringList({"empty.txt", "f.txt"}));
        // A new file is readable by others; a replaced one keeps its
        // permissions.
        EXPECT_TRUE(QFileInfo(path("empty.txt")).permissions() & QFileDevice::ReadOther);
        EXPECT_FALSE(QFileInfo(path("f.txt")).permissions() & QFileDevice::ReadOther);
        QFile::remove(path("f.txt"));
        QFile::remove(path("empty.txt"));
    }
}

TEST_F(FileSysTest, WriteFileAtomicFailsWithoutItsFolder)
{
    writeFile(path("plain"), "a file, not a folder");
    makeFolder("folder");
    for (const auto &[name, write] : kWriters) {
        // The parent is a file, the parent is missing, or the target is itself a folder; each must
        // fail with the target named, and change nothing.
        for (const QString &target : {path("plain/f.txt"), path("missing/f.txt"), path("folder")}) {
            SCOPED_TRACE(std::string(name) + " " + target.toStdString());
            const qfm::Status status = write(target, "x");
            EXPECT_FALSE(status);
            EXPECT_TRUE(status.message().contains(target)) << status.message().toStdString();
        }
    }
    EXPECT_EQ(readFile(path("plain")), "a file, not a folder");
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());
}

TEST_F(FileSysTest, FailedWriteLeavesTheOldFile)
{
    writeFile(path("book.xml"), "<old/>");
    const QByteArray big(256 * 1024, 'x');
    writeFile(path("big.bin"), big);
    {
        // Writes are capped at 4096 bytes while limit lives; active() is asserted so the test
        // cannot pass with no cap.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        // Both sizes: one Qt would keep in its write buffer, one it would not.
        for (const auto &[name, writer] : kWriters) {
            for (const qsizetype size : {qsizetype(6000), big.size()}) {
                const qfm::Status write = writer(path("book.xml"), big.left(size));
                EXPECT_FALSE(write) << name << " " << size;
                EXPECT_TRUE(write.message().contains(path("book.xml")))
                    << write.message().toStdString();
            }
        }

        // copyFile must fail the same way and keep the old file.
        const qfm::Status copy = fs::copyFile(path("big.bin"), path("book.xml"), true);
        EXPECT_FALSE(copy);
        EXPECT_TRUE(copy.message().contains(path("book.xml"))) << copy.message().toStdString();
    }
    EXPECT_EQ(readFile(path("book.xml")), "<old/>");
    // No temporary file stays behind either.
    EXPECT_EQ(entries(""), QStringList({"big.bin", "book.xml"}));
}

// Writers that leave a file alone when it holds the new bytes already: a
// changed file (also one that differs only after the first megabyte), a
// shorter or longer one, and a link (whatever its target holds) are
// replaced.
TEST_F(FileSysTest, AFileThatHoldsTheBytesAlreadyIsLeftAsItIs)
{
    using Write = std::function<qfm::Status(const QList<QPair<QString, QByteArray>> &)>;
    // Three routes to the same rule: writeFilesTogether as it is, writeFileAtomic with
    // Unchanged::Keep, and copyFile with Unchanged::Keep from a source holding the bytes.
    const std::pair<const char *, Write> writers[] = {
        {"together",
         [](const QList<QPair<QString, QByteArray>> &files) {
             return fs::writeFilesTogether(files);
         }},
        {"one by one",
         [](const QList<QPair<QString, QByteArray>> &files) {
             for (const auto &[file, bytes] : files) {
                 if (qfm::Status status =
                         fs::writeFileAtomic(file, bytes, fs::Sync::No, fs::Unchanged::Keep);
                     !status)
                     return status;
             }
             return qfm::Status::success();
         }},
        {"copied",
         [this](const QList<QPair<QString, QByteArray>> &files) {
             for (const auto &[file, bytes] : files) {
                 writeFile(path("source.bin"), bytes);
                 if (qfm::Status status =
                         fs::copyFile(path("source.bin"), file, true, fs::Unchanged::Keep);
                     !status)
                     return status;
             }
             return qfm::Status::success();
         }},
    };
    // 3 << 20 is 3,145,728 bytes. The changed copy differs only at byte 3,145,726, so a comparison
    // that stopped early would keep the stale file.
    QByteArray large(3 << 20, 'x');
    QByteArray largeChanged = large;
    largeChanged[largeChanged.size() - 2] = 'y';
    // lstat gives the inode of a link itself. The same inode means the entry was left; a new one
    // means a file was renamed over it.
    const auto inode = [this](const char *name) {
        struct stat info {};
        EXPECT_EQ(::lstat(QFile::encodeName(path(name)).constData(), &info), 0);
        return info.st_ino;
    };
    for (const auto &[name, write] : writers) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(QDir(path("w")).removeRecursively());
        makeFolder("w");
        writeFile(path("w/same.txt"), "unchanged");
        writeFile(path("w/other.txt"), "old");
        writeFile(path("w/shorter.txt"), "unchanged and more");
        writeFile(path("w/longer.txt"), "unch");
        writeFile(path("w/target.txt"), "unchanged");
        writeFile(path("w/large.bin"), large);
        writeFile(path("w/largeChanged.bin"), large);
        // The link's target holds the new bytes, yet the link must still be replaced by a file.
        makeLink(path("w/target.txt"), "w/link.txt");
        // Nobody writes into the pipe: reading it would wait for ever.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path("w/pipe.txt")).constData(), 0600), 0);
        const auto sameBefore = inode("w/same.txt");
        const auto otherBefore = inode("w/other.txt");
        const auto shorterBefore = inode("w/shorter.txt");
        const auto longerBefore = inode("w/longer.txt");
        const auto largeBefore = inode("w/large.bin");
        const auto largeChangedBefore = inode("w/largeChanged.bin");
        ASSERT_TRUE(write({{path("w/same.txt"), "unchanged"},
                           {path("w/large.bin"), large},
                           {path("w/largeChanged.bin"), largeChanged},
                           {path("w/other.txt"), "new"},
                           {path("w/shorter.txt"), "unchanged"},
                           {path("w/longer.txt"), "unchanged"},
                           {path("w/link.txt"), "unchanged"},
                           {path("w/pipe.txt"), "unchanged"},
                           {path("w/added.txt"), "added"}}));
        // Only the files that already held the bytes keep their inode; other, shorter, longer and
        // the changed large file get new ones.
        EXPECT_EQ(inode("w/same.txt"), sameBefore);
        EXPECT_NE(inode("w/other.txt"), otherBefore);
        EXPECT_NE(inode("w/shorter.txt"), shorterBefore);
        EXPECT_NE(inode("w/longer.txt"), longerBefore);
        EXPECT_EQ(inode("w/large.bin"), largeBefore);
        EXPECT_NE(inode("w/largeChanged.bin"), largeChangedBefore);
        EXPECT_EQ(readFile(path("w/largeChanged.bin")), largeChanged);
        // The link name now holds a regular file, and so does the pipe's name below.
        EXPECT_FALSE(QFileInfo(path("w/link.txt")).isSymLink());
        EXPECT_TRUE(QFileInfo(path("w/pipe.txt")).isFile());
        for (const char *file :
             {"w/same.txt", "w/shorter.txt", "w/longer.txt", "w/link.txt", "w/pipe.txt"})
            EXPECT_EQ(readFile(path(file)), "unchanged") << file;
        EXPECT_EQ(readFile(path("w/other.txt")), "new");
        EXPECT_EQ(readFile(path("w/added.txt")), "added");
        // Nothing extra in the folder: no temporary file, and the link's target is still there.
        EXPECT_EQ(entries("w"),
                  QStringList({"added.txt", "large.bin", "largeChanged.bin", "link.txt",
                               "longer.txt", "other.txt", "pipe.txt", "same.txt", "shorter.txt",
                               "target.txt"}));
    }
}

// A book folder may come from anyone, so any name the program writes to may
// be a symbolic link. Every way the program writes a file replaces the link
// itself and never touches what it points to.
TEST_F(FileSysTest, WritesReplaceALinkAndNeverWriteWhereItPoints)
{
    using Write = std::function<qfm::Status(const QString &, const QByteArray &)>;
    const QString source = path("source.bin");
    const std::pair<const char *, Write> writers[] = {
        {"synced", [](const QString &p, const QByteArray &b) { return fs::writeFileAtomic(p, b); }},
        {"regenerable",
         [](const QString &p, const QByteArray &b) {
             return fs::writeFileAtomic(p, b, fs::Sync::No);
         }},
        {"copy",
         [source](const QString &p, const QByteArray &b) {
             writeFile(source, b);
             return fs::copyFile(source, p, true);
         }},
        {"together",
         [this](const QString &p, const QByteArray &b) {
             // The second file makes this a group of two, so the link case is checked inside
             // writeFilesTogether's several-file path.
             return fs::writeFilesTogether({{p, b}, {path("shelf/book/second.txt"), "second"}});
         }},
    };
    // What the name in the book folder is before the write.
    enum class Entry { File, LinkOutside, LinkInside, LinkToFolder, Dangling };
    const std::pair<const char *, Entry> before[] = {
        {"regular file", Entry::File},
        {"link to a file outside the shelf", Entry::LinkOutside},
        {"link to another file of the book", Entry::LinkInside},
        {"link to a folder outside", Entry::LinkToFolder},
        {"link to nothing", Entry::Dangling},
    };
    for (const auto &[writerName, write] : writers) {
        for (const auto &[entryName, entry] : before) {
            SCOPED_TRACE(std::string(writerName) + ", " + entryName);
            // A fresh folder for each case: the second file of "together"
            // stays behind.
            ASSERT_TRUE(QDir(path("shelf")).removeRecursively());
            ASSERT_TRUE(QDir(path("elsewhere")).removeRecursively());
            makeFolder("shelf/book");
            makeFolder("elsewhere/folder");
            writeFile(path("elsewhere/secret.txt"), "outside");
            writeFile(path("shelf/book/other.htm"), "inside");
            const QString target = path("shelf/book/tmp.htm");
            switch (entry) {
            case Entry::File:
                writeFile(target, "old");
                break;
            case Entry::LinkOutside:
                makeLink(path("elsewhere/secret.txt"), "shelf/book/tmp.htm");
                break;
            case Entry::LinkInside:
                // A relative target, resolved inside the book folder.
                makeLink(QStringLiteral("other.htm"), "shelf/book/tmp.htm");
                break;
            case Entry::LinkToFolder:
                makeLink(path("elsewhere/folder"), "shelf/book/tmp.htm");
                break;
            case Entry::Dangling:
                // Points to a file that does not exist, so a write that followed it would create
                // elsewhere/gone.txt.
                makeLink(path("elsewhere/gone.txt"), "shelf/book/tmp.htm");
                break;
            }

            const qfm::Status written = write(target, "generated");
            ASSERT_TRUE(written) << written.message().toStdString();
            const QFileInfo info(target);
            EXPECT_FALSE(info.isSymLink());
            EXPECT_TRUE(info.isFile());
            EXPECT_EQ(readFile(target), "generated");
            // Whatever the link pointed to, outside or inside, keeps its bytes.
            EXPECT_EQ(readFile(path("elsewhere/secret.txt")), "outside");
            EXPECT_EQ(readFile(path("shelf/book/other.htm")), "inside");
            // The dangling link's target was not created, and the linked folder stays empty.
            EXPECT_FALSE(QFileInfo::exists(path("elsewhere/gone.txt")));
            EXPECT_EQ(entries("elsewhere/folder"), QStringList());
            EXPECT_EQ(entries("elsewhere"), QStringList({"folder", "secret.txt"}));
        }
    }
}

TEST_F(FileSysTest, WriteIntoAReadOnlyFolderFailsAndKeepsTheOldFile)
{
    makeFolder("book");
    writeFile(path("book/qframe.xml"), "<old/>");
    // Read and search only: the file can be read but nothing in the folder can be made, renamed or
    // removed.
    ASSERT_TRUE(
        QFile::setPermissions(path("book"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    {
        // Without this, root would pass the folder's permissions and the writes would succeed.
        const PermissionsBindRoot asEveryone;
        ASSERT_TRUE(asEveryone.active()) << "the superuser's rights could not be narrowed";
        for (const auto &[name, write] : kWriters) {
            SCOPED_TRACE(name);
            const qfm::Status written = write(path("book/qframe.xml"), "<new/>");
            EXPECT_FALSE(written);
            EXPECT_TRUE(written.message().contains(path("book/qframe.xml")))
                << written.message().toStdString();
        }
    }
    // Write permission is given back once the guard is gone, before the folder is checked.
    QFile::setPermissions(path("book"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readFile(path("book/qframe.xml")), "<old/>");
    // No temporary file was left in the folder.
    EXPECT_EQ(entries("book"), QStringList({"qframe.xml"}));
}

// A write asked to keep what it replaces puts the new file in place and
// leaves the old entry whole beside it, under a hidden name of this
// process, for the caller to remove: the old bytes of a file, a link as
// the link (what it points to is never touched). Where nothing is replaced
// nothing is kept.
TEST_F(FileSysTest, AWriteCanKeepTheEntryItReplaces)
{
    enum class Before { File, Nothing, Link, SameBytes };
    const std::pair<const char *, Before> cases[] = {
        {"a file", Before::File},
        {"no file", Before::Nothing},
        {"a link", Before::Link},
        {"a file with the new bytes already", Before::SameBytes},
    };
    const auto stat = [](const QString &file) {
        struct stat info {};
        EXPECT_EQ(::lstat(QFile::encodeName(file).constData(), &info), 0) << file.toStdString();
        return info;
    };
    const QString page = path("book/page.htm");
    // The name of a kept entry starts with the pid: for pid 4242, ".qfm-4242-page.htm.".
    const QString hiddenPrefix = QStringLiteral(".qfm-%1-page.htm.").arg(::getpid());
    for (const auto &[name, before] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(QDir(path("book")).removeRecursively());
        makeFolder("book");
        writeFile(path("outside.txt"), "outside");
        switch (before) {
        case Before::File:
            writeFile(page, "old page");
            ASSERT_EQ(::chmod(QFile::encodeName(page).constData(), 0600), 0);
            break;
        case Before::Nothing:
            break;
        case Before::Link:
            makeLink(path("outside.txt"), "book/page.htm");
            break;
        case Before::SameBytes:
            writeFile(page, "new page");
            break;
        }
        // 0 for a missing file, which the Nothing case never compares.
        const ino_t inodeBefore = before == Before::Nothing ? 0 : stat(page).st_ino;

        // Seeded with text, so the cases that keep nothing show that the write cleared it.
        QString kept = QStringLiteral("from an earlier write");
        const qfm::Status written =
            fs::writeFileAtomic(page, "new page", fs::Sync::No, fs::Unchanged::Keep, &kept);
        ASSERT_TRUE(written) << written.message().toStdString();
        EXPECT_FALSE(QFileInfo(page).isSymLink());
        EXPECT_EQ(readFile(page), "new page");
        EXPECT_EQ(readFile(path("outside.txt")), "outside");
        // The kept entry stays inside book; nothing appears beside it.
        EXPECT_EQ(entries(""), QStringList({"book", "outside.txt"}));
        // Hidden files of this process are still in use: no leftovers.
        EXPECT_EQ(fs::leftoverNames(path("book")), QStringList());

        switch (before) {
        case Before::File:
            ASSERT_TRUE(QFileInfo(kept).fileName().startsWith(hiddenPrefix)) << kept.toStdString();
            EXPECT_EQ(QFileInfo(kept).path(), path("book"));
            EXPECT_EQ(readFile(kept), "old page");
            // The same inode shows the old file was moved aside whole, not copied.
            EXPECT_EQ(stat(kept).st_ino, inodeBefore);
            // The new file takes the permissions of the file it replaced.
            EXPECT_EQ(stat(page).st_mode & 07777, 0600u);
            EXPECT_EQ(stat(kept).st_mode & 07777, 0600u);
            EXPECT_EQ(entries("book"), QStringList({QFileInfo(kept).fileName(), "page.htm"}));
            break;
        case Before::Nothing:
            EXPECT_TRUE(kept.isEmpty()) << kept.toStdString();
            // A new file gets 0666 less the umask: with 022 that is 0644.
            EXPECT_EQ(stat(page).st_mode & 07777, 0666u & ~currentUmask());
            EXPECT_EQ(entries("book"), QStringList({"page.htm"}));
            break;
        case Before::Link:
            ASSERT_TRUE(QFileInfo(kept).fileName().startsWith(hiddenPrefix)) << kept.toStdString();
            EXPECT_TRUE(QFileInfo(kept).isSymLink());
            EXPECT_EQ(QFileInfo(kept).symLinkTarget(), path("outside.txt"));
            // The kept link is the same entry, moved, and still points outside.
            EXPECT_EQ(stat(kept).st_ino, inodeBefore);
            EXPECT_EQ(entries("book"), QStringList({QFileInfo(kept).fileName(), "page.htm"}));
            break;
        case Before::SameBytes:
            EXPECT_TRUE(kept.isEmpty()) << kept.toStdString();
            // Equal bytes leave the file in place and keep nothing.
            EXPECT_EQ(stat(page).st_ino, inodeBefore);
            EXPECT_EQ(entries("book"), QStringList({"page.htm"}));
            break;
        }
    }
}

// A new file gets the permissions the user's umask gives any new file (an
// author with umask 077 gets books only they can read); a file that
// replaces a regular file keeps that file's permissions, whatever the
// umask; one that replaces a link is new. Every writer of whole files.
TEST_F(FileSysTest, NewFilesFollowTheUmaskAndReplacedOnesKeepTheirPermissions)
{
    using Write = std::function<qfm::Status(const QString &, const QByteArray &)>;
    const std::pair<const char *, Write> writers[] = {
        {"one file", [](const QString &file,
                        const QByteArray &bytes) { return fs::writeFileAtomic(file, bytes); }},
        {"together",
         [](const QString &file, const QByteArray &bytes) {
             return fs::writeFilesTogether({{file, bytes}});
         }},
        {"copied",
         [this](const QString &file, const QByteArray &bytes) {
             writeFile(path("source.bin"), bytes);
             return fs::copyFile(path("source.bin"), file, true);
         }},
    };
    enum class Before { Nothing, File, Link };
    struct Case {
        mode_t umask;
        Before before;
        mode_t expected;
    };
    // A file there before is 0640.
    const Case cases[] = {
        {022, Before::Nothing, 0644}, {077, Before::Nothing, 0600}, {027, Before::Nothing, 0640},
        {022, Before::File, 0640},    {077, Before::File, 0640},    {077, Before::Link, 0600},
        {022, Before::Link, 0644},
    };
    // Octal text, so a failure shows 640 rather than its decimal value, 416.
    const auto octal = [](mode_t mode) { return QString::number(mode, 8).toStdString(); };
    // Saved so each case's umask can be undone.
    const mode_t saved = currentUmask();
    for (const auto &[name, write] : writers) {
        for (const Case &c : cases) {
            const char *before = c.before == Before::File   ? "a file"
                                 : c.before == Before::Link ? "a link"
                                                            : "nothing";
            SCOPED_TRACE(testing::Message()
                         << name << ", umask " << octal(c.umask) << ", before " << before);
            ASSERT_TRUE(QDir(path("book")).removeRecursively());
            makeFolder("book");
            const QString page = path("book/page.htm");
            if (c.before == Before::File) {
                writeFile(page, "old page");
                ASSERT_EQ(::chmod(QFile::encodeName(page).constData(), 0640), 0);
            } else if (c.before == Before::Link) {
                writeFile(path("outside.txt"), "outside");
                makeLink(path("outside.txt"), "book/page.htm");
            }
            ::umask(c.umask);
            // The umask is put back on the next line, before the ASSERT that can end the test, so
            // no failed case leaves the process with the case's mask.
            const qfm::Status written = write(page, "new page");
            ::umask(saved);
            ASSERT_TRUE(written) << written.message().toStdString();
            struct stat info {};
            ASSERT_EQ(::lstat(QFile::encodeName(page).constData(), &info), 0);
            // lstat, so a link left in place would fail here instead of being followed.
            EXPECT_TRUE(S_ISREG(info.st_mode));
            // Under umask 077 a replaced 0640 file stays 0640, while a replaced link gives a new
            // file of 0600.
            EXPECT_EQ(octal(info.st_mode & 07777), octal(c.expected));
            EXPECT_EQ(readFile(page), "new page");
        }
    }
}

#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"
#include "platform/fs/Leftovers.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>

namespace fs = qfm::FileSys;
using qfm::test::FileSizeLimit;
using qfm::test::readFile;
using qfm::test::writeFile;

namespace {

class FileSysTest : public ::testing::Test {
  protected:
    QString path(const QString &relative) const { return m_dir.path() + "/" + relative; }

    void makeFolder(const QString &relative) const
    {
        ASSERT_TRUE(QDir().mkpath(path(relative))) << relative.toStdString();
    }

    void makeLink(const QString &target, const QString &relative) const
    {
        ASSERT_TRUE(QFile::link(target, path(relative))) << relative.toStdString();
    }

    /// Names of the entries of a folder, temporary files of a write
    /// included.
    QStringList entries(const QString &relative) const
    {
        return QDir(path(relative))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    QTemporaryDir m_dir;
};

/// While it lives, the permissions of files and folders bind this thread
/// even when it runs as the superuser (as the tests do in CI): the rights
/// to pass over them are taken out of the thread's effective capabilities
/// and given back at the end. Nothing changes for another user.
class PermissionsBindRoot {
  public:
    PermissionsBindRoot()
    {
        if (::geteuid() != 0) {
            m_active = true;
            return;
        }
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct narrowed[2] = {m_saved[0], m_saved[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            narrowed[capability / 32].effective &= ~(1u << (capability % 32));
        m_active = m_narrowed = ::syscall(SYS_capset, &m_header, narrowed) == 0;
    }
    ~PermissionsBindRoot()
    {
        if (m_narrowed)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    PermissionsBindRoot(const PermissionsBindRoot &) = delete;
    PermissionsBindRoot &operator=(const PermissionsBindRoot &) = delete;

    bool active() const { return m_active; }

  private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
    bool m_narrowed = false;
};

QByteArray allByteValues()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes + "\r\n\n\r" + QByteArray::fromHex("efbbbf");
}

} // namespace

TEST_F(FileSysTest, SubfoldersAreSortedIgnoringCase)
{
    for (const char *name : {"beta", "alpha", "Gamma", "Alpha", ".hidden", "_under", "10"})
        makeFolder(name);
    writeFile(path("a-file"), "x");
    writeFile(path("Zeta"), "x");

    EXPECT_EQ(fs::subfolderNames(m_dir.path()),
              QStringList({".hidden", "10", "_under", "Alpha", "alpha", "beta", "Gamma"}));
    EXPECT_TRUE(fs::subfolderNames(path("missing")).isEmpty());
}

TEST_F(FileSysTest, FileNamesFilterByWildcardIgnoringCase)
{
    for (const char *name : {"b.XSL", "a.xsl", "C.Xsl", "d.txt", "A.txt", ".hidden.xsl"})
        writeFile(path(name), "x");
    makeFolder("folder.xsl");

    EXPECT_EQ(fs::fileNames(m_dir.path(), {"*.xsl"}),
              QStringList({".hidden.xsl", "a.xsl", "b.XSL", "C.Xsl"}));
    EXPECT_EQ(fs::fileNames(m_dir.path(), {"*.XSL", "*.Txt"}),
              QStringList({".hidden.xsl", "A.txt", "a.xsl", "b.XSL", "C.Xsl", "d.txt"}));
    EXPECT_EQ(fs::fileNames(m_dir.path()), fs::fileNames(m_dir.path(), {"*.xsl", "*.txt"}));
}

TEST_F(FileSysTest, ListingsTakeLinksForWhatTheyLeadTo)
{
    // Every kind of entry a book folder from anyone may hold.
    writeFile(path("page.htm"), "x");
    writeFile(path("Page.HTM"), "x");
    writeFile(path(".hidden"), "x");
    makeFolder("pictures");
    makeFolder(".work");
    ASSERT_TRUE(QFile::link(path("page.htm"), path("link to page")));
    ASSERT_TRUE(QFile::link(path("pictures"), path("link to pictures")));
    ASSERT_TRUE(QFile::link(path("gone"), path("dangling")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(path("pipe"), path("link to pipe")));

    // A pipe, a link to one and a dangling link are neither files nor
    // folders.
    EXPECT_EQ(fs::fileNames(m_dir.path()),
              QStringList({".hidden", "link to page", "Page.HTM", "page.htm"}));
    EXPECT_EQ(fs::subfolderNames(m_dir.path()),
              QStringList({".work", "link to pictures", "pictures"}));
    EXPECT_EQ(fs::fileNames(m_dir.path(), {"*PIPE", "*.htm"}),
              QStringList({"Page.HTM", "page.htm"}));
    // A name found only ignoring case is found among every entry.
    EXPECT_EQ(fs::resolveName(m_dir.path(), "DANGLING"), path("dangling"));
    EXPECT_EQ(fs::resolveName(m_dir.path(), "PIPE"), path("pipe"));
}

TEST_F(FileSysTest, ResolveNamePrefersTheExactName)
{
    writeFile(path("book/index.htm"), "lower");
    writeFile(path("book/Index.htm"), "upper");
    writeFile(path("book/Pages/One.htm"), "x");
    const QString book = path("book");

    struct Case {
        QString name;
        QString expected;
    };
    const Case cases[] = {
        {"index.htm", "index.htm"},
        {"Index.htm", "Index.htm"},
        {"INDEX.HTM", "Index.htm"}, // first in sorted order
        {"pages", "Pages"},
        {"PAGES/one.HTM", "Pages/One.htm"},
        {"pages/missing.htm", "Pages/missing.htm"},
        {"missing.htm", "missing.htm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(fs::resolveName(book, c.name), book + "/" + c.expected);
    }
}

TEST_F(FileSysTest, ExistsIgnoringCaseLooksAtTheLastComponent)
{
    writeFile(path("Shelf/Book.xml"), "x");
    EXPECT_TRUE(fs::existsIgnoringCase(path("Shelf/Book.xml")));
    EXPECT_TRUE(fs::existsIgnoringCase(path("Shelf/BOOK.XML")));
    EXPECT_TRUE(fs::existsIgnoringCase(path("shelf")));
    EXPECT_TRUE(fs::existsIgnoringCase(path("SHELF/")));
    EXPECT_FALSE(fs::existsIgnoringCase(path("shelf/Book.xml")));
    EXPECT_FALSE(fs::existsIgnoringCase(path("Shelf/Book.xm")));
    EXPECT_FALSE(fs::existsIgnoringCase(QString()));
}

TEST_F(FileSysTest, CopyFolderCopiesBytesAndSkipsLinks)
{
    const QByteArray binary = allByteValues();
    writeFile(path("src/picture.bin"), binary);
    writeFile(path("src/.hidden"), "hidden");
    writeFile(path("src/sub/deeper/page.htm"), "<p>\r\n</p>");
    makeFolder("src/empty");
    writeFile(path("outside/secret.txt"), "secret");
    makeLink(path("outside"), "src/linkToFolder");
    makeLink(path("outside/secret.txt"), "src/linkToFile");
    makeLink(path("nowhere"), "src/dangling");
    makeLink(path("src"), "src/sub/loop");

    ASSERT_TRUE(fs::copyFolder(path("src"), path("dst/copy"), false));

    EXPECT_EQ(readFile(path("dst/copy/picture.bin")), binary);
    EXPECT_EQ(readFile(path("dst/copy/.hidden")), "hidden");
    EXPECT_EQ(readFile(path("dst/copy/sub/deeper/page.htm")), "<p>\r\n</p>");
    EXPECT_TRUE(QFileInfo(path("dst/copy/empty")).isDir());
    EXPECT_EQ(entries("dst/copy"), QStringList({".hidden", "empty", "picture.bin", "sub"}));
    EXPECT_EQ(entries("dst/copy/sub"), QStringList({"deeper"}));
}

TEST_F(FileSysTest, CopyFolderReplacesFilesOnlyWhenAsked)
{
    writeFile(path("src/a.txt"), "new a");
    writeFile(path("src/sub/b.txt"), "new b");
    writeFile(path("dst/a.txt"), "old a");
    writeFile(path("dst/sub/b.txt"), "old b");
    writeFile(path("dst/keep.txt"), "kept");

    ASSERT_TRUE(fs::copyFolder(path("src"), path("dst"), false));
    EXPECT_EQ(readFile(path("dst/a.txt")), "old a");
    EXPECT_EQ(readFile(path("dst/sub/b.txt")), "old b");

    ASSERT_TRUE(fs::copyFolder(path("src"), path("dst"), true));
    EXPECT_EQ(readFile(path("dst/a.txt")), "new a");
    EXPECT_EQ(readFile(path("dst/sub/b.txt")), "new b");
    EXPECT_EQ(readFile(path("dst/keep.txt")), "kept");
}

TEST_F(FileSysTest, CopyFolderReportsWhatStoppedIt)
{
    writeFile(path("src/sub/a.txt"), "a");

    // A file where a folder of the copy has to go.
    writeFile(path("dst/sub"), "in the way");
    const qfm::Status blocked = fs::copyFolder(path("src"), path("dst"), true);
    EXPECT_FALSE(blocked);
    EXPECT_TRUE(blocked.message().contains(path("dst/sub"))) << blocked.message().toStdString();

    const qfm::Status missing = fs::copyFolder(path("none"), path("dst2"), true);
    EXPECT_FALSE(missing);
    EXPECT_TRUE(missing.message().contains(path("none"))) << missing.message().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("dst2")));

    // Copying a folder into itself would never end.
    EXPECT_FALSE(fs::copyFolder(path("src"), path("src/sub/copy"), true));
    EXPECT_FALSE(fs::copyFolder(path("src"), path("src"), true));
    EXPECT_FALSE(QFileInfo::exists(path("src/sub/copy")));
}

TEST_F(FileSysTest, CopyFileHonoursOverwrite)
{
    const QByteArray binary = allByteValues();
    writeFile(path("a.bin"), binary);
    writeFile(path("b.bin"), "old");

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

    const qfm::Status missing = fs::copyFile(path("none.bin"), path("d.bin"), true);
    EXPECT_FALSE(missing);
    EXPECT_TRUE(missing.message().contains(path("none.bin"))) << missing.message().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("d.bin")));
}

// The author's files are synced before the rename; pages the program can
// make again are not. Both replace a file whole or leave it as it was.
using Writer = qfm::Status (*)(const QString &, const QByteArray &);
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
        QFile::setPermissions(path("f.txt"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(write(path("f.txt"), "new"));
        EXPECT_EQ(readFile(path("f.txt")), "new");
        ASSERT_TRUE(write(path("empty.txt"), QByteArray()));
        EXPECT_TRUE(QFileInfo(path("empty.txt")).isFile());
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
    QByteArray large(3 << 20, 'x');
    QByteArray largeChanged = large;
    largeChanged[largeChanged.size() - 2] = 'y';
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
        EXPECT_EQ(inode("w/same.txt"), sameBefore);
        EXPECT_NE(inode("w/other.txt"), otherBefore);
        EXPECT_NE(inode("w/shorter.txt"), shorterBefore);
        EXPECT_NE(inode("w/longer.txt"), longerBefore);
        EXPECT_EQ(inode("w/large.bin"), largeBefore);
        EXPECT_NE(inode("w/largeChanged.bin"), largeChangedBefore);
        EXPECT_EQ(readFile(path("w/largeChanged.bin")), largeChanged);
        EXPECT_FALSE(QFileInfo(path("w/link.txt")).isSymLink());
        EXPECT_TRUE(QFileInfo(path("w/pipe.txt")).isFile());
        for (const char *file :
             {"w/same.txt", "w/shorter.txt", "w/longer.txt", "w/link.txt", "w/pipe.txt"})
            EXPECT_EQ(readFile(path(file)), "unchanged") << file;
        EXPECT_EQ(readFile(path("w/other.txt")), "new");
        EXPECT_EQ(readFile(path("w/added.txt")), "added");
        EXPECT_EQ(entries("w"),
                  QStringList({"added.txt", "large.bin", "largeChanged.bin", "link.txt",
                               "longer.txt", "other.txt", "pipe.txt", "same.txt", "shorter.txt",
                               "target.txt"}));
    }
}

TEST_F(FileSysTest, ReadFileReportsWhatItCannotRead)
{
    const QByteArray binary = allByteValues();
    writeFile(path("data.bin"), binary);
    makeFolder("folder");

    QByteArray bytes;
    ASSERT_TRUE(fs::readFile(path("data.bin"), bytes));
    EXPECT_EQ(bytes, binary);
    for (const QString &target : {path("missing.bin"), path("folder")}) {
        SCOPED_TRACE(target.toStdString());
        const qfm::Status status = fs::readFile(target, bytes);
        EXPECT_FALSE(status);
        EXPECT_TRUE(status.message().contains(target)) << status.message().toStdString();
        EXPECT_TRUE(bytes.isEmpty());
    }
}

TEST_F(FileSysTest, Utf16LeFilesCarryTheirByteOrderMark)
{
    ASSERT_TRUE(fs::writeUtf16LeWithBom(path("u16.txt"), QString::fromUtf8("A€😀\r\n")));
    EXPECT_EQ(readFile(path("u16.txt")), QByteArray::fromHex("fffe 4100 ac20 3dd8 00de 0d00 0a00"));
    EXPECT_TRUE(fs::isUtf16LeFile(path("u16.txt")));

    ASSERT_TRUE(fs::writeUtf16LeWithBom(path("empty16.txt"), QString()));
    EXPECT_EQ(readFile(path("empty16.txt")), QByteArray::fromHex("fffe"));
    EXPECT_TRUE(fs::isUtf16LeFile(path("empty16.txt")));

    writeFile(path("utf8.txt"), QByteArray::fromHex("efbbbf 41"));
    writeFile(path("be.txt"), QByteArray::fromHex("feff 4100"));
    writeFile(path("short.txt"), QByteArray::fromHex("ff"));
    for (const char *name : {"utf8.txt", "be.txt", "short.txt", "missing.txt"})
        EXPECT_FALSE(fs::isUtf16LeFile(path(name))) << name;
}

TEST_F(FileSysTest, SetModifiedNowDatesTheEntryItselfNeverWhatALinkLeadsTo)
{
    const QDateTime longAgo(QDate(2020, 1, 2), QTime(12, 0));
    writeFile(path("page.htm"), "page");
    writeFile(path("outside/note.txt"), "mine");
    for (const char *name : {"page.htm", "outside/note.txt"}) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << name;
        ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime)) << name;
    }
    makeLink(path("outside/note.txt"), "link.htm");

    ASSERT_TRUE(fs::setModifiedNow(path("page.htm")));
    EXPECT_GT(QFileInfo(path("page.htm")).lastModified(), longAgo);
    EXPECT_EQ(readFile(path("page.htm")), "page");
    ASSERT_TRUE(fs::setModifiedNow(path("link.htm")));
    EXPECT_EQ(QFileInfo(path("outside/note.txt")).lastModified(), longAgo);
    EXPECT_FALSE(fs::setModifiedNow(path("missing.htm")));
}

TEST(FileSysPaths, PathTextHelpers)
{
    EXPECT_EQ(fs::toSlashes("C:\\books\\My Book\\"), "C:/books/My Book/");

    struct JoinCase {
        QString folder, name, expected;
    };
    for (const JoinCase &c : std::initializer_list<JoinCase>{
             {"/a", "b", "/a/b"},
             {"/a/", "b", "/a/b"},
             {"/a//", "/b", "/a/b"},
             {"/", "b", "/b"},
             {"a", "b/c", "a/b/c"},
             {"", "b", "b"},
         }) {
        EXPECT_EQ(fs::join(c.folder, c.name), c.expected)
            << c.folder.toStdString() << " + " << c.name.toStdString();
    }

    struct ComponentCase {
        QString path;
        QStringList components;
        QString last;
    };
    for (const ComponentCase &c : std::initializer_list<ComponentCase>{
             {"/a//b/", {"a", "b"}, "b"},
             {"a/b/final", {"a", "b", "final"}, "final"},
             {"name", {"name"}, "name"},
             {"/", {}, ""},
             {"", {}, ""},
         }) {
        EXPECT_EQ(fs::components(c.path), c.components) << c.path.toStdString();
        EXPECT_EQ(fs::lastComponent(c.path), c.last) << c.path.toStdString();
    }
}

TEST(FileSysPaths, SafeComponentIsOneUserTypedName)
{
    for (const QString &name :
         {QStringLiteral("My Book"), QStringLiteral("..."), QStringLiteral(".hidden"),
          QStringLiteral("a..b"), QString::fromUtf8("Bücher – 2024 😀")}) {
        EXPECT_TRUE(fs::isSafeComponent(name)) << name.toStdString();
    }
    const QString unsafe[] = {
        "",
        " ",
        " book",
        "book ",
        "\tbook",
        ".",
        "..",
        "a/b",
        "/",
        "a\\b",
        "..\\x",
        QStringLiteral("a\nb"),
        QString("a") + QChar(0) + "b",
        QString("a") + QChar(0x7F) + "b",
        QString("a") + QChar(0x85) + "b",
        QString("a") + QChar(0xD800) + "b",
    };
    for (const QString &name : unsafe)
        EXPECT_FALSE(fs::isSafeComponent(name)) << name.toStdString();
}

TEST_F(FileSysTest, StrictlyInsideFollowsLinksAndRejectsEscapes)
{
    makeFolder("shelf/book");
    makeFolder("outside");
    makeFolder("shelfish");
    makeLink(path("outside"), "shelf/escape");
    makeLink(path("shelf/book"), "shelf/inner");
    makeLink(path("nowhere/file"), "shelf/dangling");
    makeLink(path("shelf"), "shelflink");
    const QString shelf = path("shelf");

    struct Case {
        QString path;
        bool inside;
    };
    const Case cases[] = {
        {"shelf/book", true},
        {"shelf/book/", true},
        {"shelf/./book", true},
        {"shelf/book/new/page.htm", true}, // need not exist yet
        {"shelf/inner/page.htm", true},    // a link that stays inside
        {"shelflink/book", true},
        {"shelf", false},
        {"shelf/", false},
        {"shelf/book/..", false},
        {"shelf/book/../..", false},
        {"shelf/../outside", false},
        {"shelf/book/../../outside/x", false},
        {"shelfish/x", false},
        {"outside", false},
        {"shelf/escape", false},
        {"shelf/escape/x", false},
        {"shelf/dangling", false},
        {"shelf/new/../../outside", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(fs::isStrictlyInside(path(c.path), shelf), c.inside);
    }

    // The root may itself be given through a link.
    EXPECT_TRUE(fs::isStrictlyInside(path("shelf/book"), path("shelflink")));
    EXPECT_FALSE(fs::isStrictlyInside(path("outside"), path("shelflink")));
    EXPECT_TRUE(fs::isStrictlyInside("/tmp", "/"));
    EXPECT_FALSE(fs::isStrictlyInside("/", "/"));
    EXPECT_FALSE(fs::isStrictlyInside(QString(), shelf));
}

// The book folder a command writes into, given as the tree has it: it must
// lie inside its shelf once every link is followed.
TEST_F(FileSysTest, BookFolderInShelfFollowsLinksOutOfTheShelf)
{
    makeFolder("shelf/Topic/Cat/Books/Tour");
    makeFolder("outside/Books/Elsewhere");
    makeLink(path("outside/Books/Elsewhere"), "shelf/Topic/Cat/Books/Away");
    makeLink(path("shelf/Topic/Cat/Books/Tour"), "shelf/Topic/Cat/Books/Alias");
    makeLink(path("outside/Books"), "shelf/Topic/Linked");
    makeLink(path("nowhere"), "shelf/Topic/Cat/Books/Gone");
    makeLink(path("shelf"), "shelflink");
    const QString shelf = path("shelf");

    const struct {
        const char *book;
        const char *shelf;
        bool inside;
    } cases[] = {
        {"shelf/Topic/Cat/Books/Tour", "shelf", true},
        {"shelf/Topic/Cat/Books/Tour/", "shelf/", true},
        {"shelf/Topic/Cat/Books/New", "shelf", true},   // made by the command
        {"shelf/Topic/Cat/Books/Alias", "shelf", true}, // a link to a book of the shelf
        {"shelflink/Topic/Cat/Books/Tour", "shelf", true},
        {"shelf/Topic/Cat/Books/Tour", "shelflink", true},
        {"shelf/Topic/Cat/Books/Away", "shelf", false},
        {"shelf/Topic/Linked/Elsewhere", "shelf", false},
        {"shelf/Topic/Cat/Books/Gone", "shelf", false},
        {"shelf/Topic/Cat/Books/../../../../outside/Books/Elsewhere", "shelf", false},
        {"shelf", "shelf", false},
        {"outside/Books/Elsewhere", "shelf", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.book);
        const qfm::Status inside = fs::bookFolderInShelf(path(c.book), path(c.shelf));
        EXPECT_EQ(inside.ok(), c.inside);
        if (!c.inside) {
            EXPECT_TRUE(inside.message().contains(path(c.book))) << inside.message().toStdString();
            EXPECT_TRUE(inside.message().contains(path(c.shelf))) << inside.message().toStdString();
        }
    }
    EXPECT_FALSE(fs::bookFolderInShelf(path("shelf/Topic"), QString()).ok());
    EXPECT_EQ(entries("shelf/Topic/Cat/Books"), QStringList({"Alias", "Away", "Gone", "Tour"}));
}

// The subfolders a book's pictures and final copy go into: every component
// a real folder of the book, never a link, never a file; missing ones made
// only when asked.
TEST_F(FileSysTest, FolderForWritingTakesOnlyRealFoldersOfTheBook)
{
    const struct {
        const char *name;
        const char *sub;
        fs::Missing missing;
        std::function<void()> arrange;
        bool ok;
        QStringList made; // folders of the book afterwards, below it
    } cases[] = {
        {"missing, made", "highres", fs::Missing::Create, [] {}, true, {"highres"}},
        {"missing, left", "highres", fs::Missing::Leave, [] {}, true, {}},
        {"two levels made",
         "final/highres",
         fs::Missing::Create,
         [] {},
         true,
         {"final", "final/highres"}},
        {"there already",
         "final/highres",
         fs::Missing::Create,
         [this] { makeFolder("book/final/highres"); },
         true,
         {"final", "final/highres"}},
        {"a link to a folder",
         "highres",
         fs::Missing::Create,
         [this] { makeLink(path("outside"), "book/highres"); },
         false,
         {}},
        {"a dangling link",
         "highres",
         fs::Missing::Create,
         [this] { makeLink(path("outside/gone"), "book/highres"); },
         false,
         {}},
        {"below a link",
         "final/highres",
         fs::Missing::Create,
         [this] { makeLink(path("outside"), "book/final"); },
         false,
         {}},
        {"a link to a folder, left",
         "final",
         fs::Missing::Leave,
         [this] { makeLink(path("outside"), "book/final"); },
         false,
         {}},
        {"a file",
         "final/highres",
         fs::Missing::Create,
         [this] { writeFile(path("book/final"), "a file"); },
         false,
         {}},
        {"out of the book", "../outside/x", fs::Missing::Create, [] {}, false, {}},
        {"no name", "", fs::Missing::Create, [] {}, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("book")).removeRecursively();
        QDir(path("outside")).removeRecursively();
        makeFolder("book");
        makeFolder("outside");
        c.arrange();

        QString made;
        const qfm::Status status =
            fs::folderForWriting(path("book"), QLatin1String(c.sub), made, c.missing);
        EXPECT_EQ(status.ok(), c.ok) << status.message().toStdString();
        if (c.ok)
            EXPECT_EQ(made, path("book/") + QLatin1String(c.sub));
        else
            EXPECT_FALSE(status.message().isEmpty());
        QStringList folders;
        QDirIterator it(path("book"), QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            folders << QDir(path("book")).relativeFilePath(it.next());
        folders.sort();
        EXPECT_EQ(folders, c.made);
        // Nothing is ever made where a link points.
        EXPECT_EQ(entries("outside"), QStringList());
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
                makeLink(QStringLiteral("other.htm"), "shelf/book/tmp.htm");
                break;
            case Entry::LinkToFolder:
                makeLink(path("elsewhere/folder"), "shelf/book/tmp.htm");
                break;
            case Entry::Dangling:
                makeLink(path("elsewhere/gone.txt"), "shelf/book/tmp.htm");
                break;
            }

            const qfm::Status written = write(target, "generated");
            ASSERT_TRUE(written) << written.message().toStdString();
            const QFileInfo info(target);
            EXPECT_FALSE(info.isSymLink());
            EXPECT_TRUE(info.isFile());
            EXPECT_EQ(readFile(target), "generated");
            EXPECT_EQ(readFile(path("elsewhere/secret.txt")), "outside");
            EXPECT_EQ(readFile(path("shelf/book/other.htm")), "inside");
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
    ASSERT_TRUE(
        QFile::setPermissions(path("book"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    {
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
    QFile::setPermissions(path("book"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readFile(path("book/qframe.xml")), "<old/>");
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
        const ino_t inodeBefore = before == Before::Nothing ? 0 : stat(page).st_ino;

        QString kept = QStringLiteral("from an earlier write");
        const qfm::Status written =
            fs::writeFileAtomic(page, "new page", fs::Sync::No, fs::Unchanged::Keep, &kept);
        ASSERT_TRUE(written) << written.message().toStdString();
        EXPECT_FALSE(QFileInfo(page).isSymLink());
        EXPECT_EQ(readFile(page), "new page");
        EXPECT_EQ(readFile(path("outside.txt")), "outside");
        EXPECT_EQ(entries(""), QStringList({"book", "outside.txt"}));
        // Hidden files of this process are still in use: no leftovers.
        EXPECT_EQ(fs::leftoverNames(path("book")), QStringList());

        switch (before) {
        case Before::File:
            ASSERT_TRUE(QFileInfo(kept).fileName().startsWith(hiddenPrefix)) << kept.toStdString();
            EXPECT_EQ(QFileInfo(kept).path(), path("book"));
            EXPECT_EQ(readFile(kept), "old page");
            EXPECT_EQ(stat(kept).st_ino, inodeBefore);
            // The new file takes the permissions of the file it replaced.
            EXPECT_EQ(stat(page).st_mode & 07777, 0600u);
            EXPECT_EQ(stat(kept).st_mode & 07777, 0600u);
            EXPECT_EQ(entries("book"), QStringList({QFileInfo(kept).fileName(), "page.htm"}));
            break;
        case Before::Nothing:
            EXPECT_TRUE(kept.isEmpty()) << kept.toStdString();
            EXPECT_EQ(stat(page).st_mode & 07777, 0644u);
            EXPECT_EQ(entries("book"), QStringList({"page.htm"}));
            break;
        case Before::Link:
            ASSERT_TRUE(QFileInfo(kept).fileName().startsWith(hiddenPrefix)) << kept.toStdString();
            EXPECT_TRUE(QFileInfo(kept).isSymLink());
            EXPECT_EQ(QFileInfo(kept).symLinkTarget(), path("outside.txt"));
            EXPECT_EQ(stat(kept).st_ino, inodeBefore);
            EXPECT_EQ(entries("book"), QStringList({QFileInfo(kept).fileName(), "page.htm"}));
            break;
        case Before::SameBytes:
            EXPECT_TRUE(kept.isEmpty()) << kept.toStdString();
            EXPECT_EQ(stat(page).st_ino, inodeBefore);
            EXPECT_EQ(entries("book"), QStringList({"page.htm"}));
            break;
        }
    }
}

// What a process of the program left when it ended goes, and nothing else:
// a file goes only when its name is exactly one the writers make and the
// process it names has ended. This process's files and those of another
// running one (an author's file that happens to look alike) stay, and so
// does every name that is only alike.
TEST_F(FileSysTest, OnlyWhatEndedProcessesOfTheProgramLeftIsALeftover)
{
    const QString ended = QString::number(qfm::test::endedProcessId());
    const QString self = QString::number(::getpid());
    // The test's runner, running throughout.
    const QString running = QString::number(::getppid());
    const auto named = [](const char *pattern, const QString &pid) {
        return QString::fromLatin1(pattern).arg(pid);
    };
    const std::pair<QString, bool> cases[] = {
        // The writers' temporary and parked files of the ended process.
        {named(".qfm-%1-page.htm.Ab12Cd", ended), true},
        {named(".qfm-%1-qframe.xml.zzzzzz", ended), true},
        {named(".qfm-%1-notes.backup", ended), true},
        {named(".qfm-removed-%1-1-pic02.png", ended), true},
        {named(".qfm-removed-%1-12-a page.htm", ended), true},
        // Of processes that run: in use, or an author's.
        {named(".qfm-%1-page.htm.Ab12Cd", self), false},
        {named(".qfm-removed-%1-1-pic02.png", self), false},
        {named(".qfm-%1-notes.backup", running), false},
        {named(".qfm-removed-%1-1-notes.txt", running), false},
        // Alike, but none of the writers' names.
        {named(".qfm-%1-notes.bak", ended), false},
        {named(".qfm-%1-notes.backup1", ended), false},
        {named(".qfm-%1-page.htm.Ab-2Cd", ended), false},
        {named(".qfm-%1-.Ab12Cd", ended), false},
        {named(".qfm-0%1-page.htm.Ab12Cd", ended), false},
        {named(".QFM-%1-page.htm.Ab12Cd", ended), false},
        {named("qfm-%1-page.htm.Ab12Cd", ended), false},
        {named(".qfm-removed-%1-0-pic02.png", ended), false},
        {named(".qfm-removed-%1-pic02.png", ended), false},
        {named(".qfm-removed-%1-1-", ended), false},
        {QStringLiteral(".qfm-9999999999-page.htm.Ab12Cd"), false},
        {QStringLiteral(".qfm-notes.txt"), false},
    };
    makeFolder("shelf");
    QStringList gone;
    QStringList stay;
    for (const auto &[name, leftover] : cases) {
        writeFile(path("shelf/" + name), "x");
        (leftover ? gone : stay).append(name);
    }
    // A dangling link of such a name is left over too; a folder never is.
    const QString link = named(".qfm-%1-gone.htm.Ab12Cd", ended);
    makeLink(path("nowhere"), "shelf/" + link);
    gone.append(link);
    const QString folder = named(".qfm-%1-x.htm.AbCdEf", ended);
    makeFolder("shelf/" + folder);
    stay.append(folder);

    QStringList listed = fs::leftoverNames(path("shelf"));
    listed.sort();
    gone.sort();
    EXPECT_EQ(listed, gone);

    fs::removeLeftovers(path("shelf"));
    QStringList left = entries("shelf");
    left.sort();
    stay.sort();
    EXPECT_EQ(left, stay);

    // The rule for a process number read from a file, of any size.
    EXPECT_TRUE(fs::processEnded(ended.toLongLong()));
    EXPECT_FALSE(fs::processEnded(::getpid()));
    EXPECT_TRUE(fs::processEnded(qint64(std::numeric_limits<pid_t>::max()) + 1));
    EXPECT_TRUE(fs::processEnded(4294967295));
}

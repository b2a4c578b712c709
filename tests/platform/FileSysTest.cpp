/*
 * Checks the FileSys helpers against real trees that the fixture's helpers (path, makeFolder,
 * makeLink, entries) build in a temporary folder. The trees hold files, folders, named pipes, and
 * links that stay inside, lead out or lead nowhere. Each test builds its own tree, calls one
 * helper and compares the listings, resolved paths, copied bytes or times with fixed expectations.
 * Helpers that return a qfm::Status are checked as a truth value and through message(), which must
 * name the path that stopped them. The path text helpers and the name check need no tree, so they
 * use a plain TEST.
 */
#include "platform/fs/FileSys.h"

#include "FileSysTestFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace fs = qfm::FileSys;
using qfm::test::allByteValues;
using qfm::test::FileSysTest;
using qfm::test::readFile;
using qfm::test::writeFile;

// The sort ignores case, so "." comes first, then digits, then "_", then letters. "Alpha" and
// "alpha" tie, and the capitalised one comes first. Only folders are listed, so "a-file" and
// "Zeta" are left out.
TEST_F(FileSysTest, SubfoldersAreSortedIgnoringCase)
{
    for (const char *name : {"beta", "alpha", "Gamma", "Alpha", ".hidden", "_under", "10"})
        makeFolder(name);
    writeFile(path("a-file"), "x");
    writeFile(path("Zeta"), "x");

    EXPECT_EQ(fs::subfolderNames(m_dir.path()),
              QStringList({".hidden", "10", "_under", "Alpha", "alpha", "beta", "Gamma"}));
    // A folder that does not exist lists as empty rather than failing.
    EXPECT_TRUE(fs::subfolderNames(path("missing")).isEmpty());
}

TEST_F(FileSysTest, FileNamesFilterByWildcardIgnoringCase)
{
    for (const char *name : {"b.XSL", "a.xsl", "C.Xsl", "d.txt", "A.txt", ".hidden.xsl"})
        writeFile(path(name), "x");
    makeFolder("folder.xsl");

    // The pattern also matches ".XSL" and ".Xsl". A hidden file is listed like any other, and
    // "folder.xsl" is left out because it is a folder.
    EXPECT_EQ(fs::fileNames(m_dir.path(), {"*.xsl"}),
              QStringList({".hidden.xsl", "a.xsl", "b.XSL", "C.Xsl"}));
    // Two patterns give one sorted union: "A.txt" comes before "a.xsl" because, ignoring case, "t"
    // sorts before "x".
    EXPECT_EQ(fs::fileNames(m_dir.path(), {"*.XSL", "*.Txt"}),
              QStringList({".hidden.xsl", "A.txt", "a.xsl", "b.XSL", "C.Xsl", "d.txt"}));
    // With no pattern every file is listed; here that equals the two patterns because the folder
    // holds only .xsl and .txt files.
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
    // mkfifo makes a named pipe, an entry that is neither a regular file nor a folder.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(path("pipe"), path("link to pipe")));

    // A pipe, a link to one and a dangling link are neither files nor
    // folders.
    EXPECT_EQ(fs::fileNames(m_dir.path()),
              QStringList({".hidden", "link to page", "Page.HTM", "page.htm"}));
    // The link to "pictures" is listed as a folder, just as the link to "page.htm" is listed as a
    // file; the dangling link is in neither list.
    EXPECT_EQ(fs::subfolderNames(m_dir.path()),
              QStringList({".work", "link to pictures", "pictures"}));
    // "*PIPE" matches nothing, since the pipe is no file, so only the .htm pattern finds names;
    // "Page.HTM" again sorts before "page.htm".
    EXPECT_EQ(fs::fileNames(m_dir.path(), {"*PIPE", "*.htm"}),
              QStringList({"Page.HTM", "page.htm"}));
    // A name found only ignoring case is found among every entry.
    EXPECT_EQ(fs::resolveName(m_dir.path(), "DANGLING"), path("dangling"));
    // resolveName looks at every entry, so it still finds a pipe or a dangling link by a name that
    // differs only in case.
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
    // Each name is resolved inside "book" one component at a time. An exact match wins; otherwise
    // the first case-insensitive match is taken. A component found nowhere is kept as typed after
    // the part that did resolve, as "Pages/missing.htm" shows.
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
    // Only the last component may differ in case: "shelf" fails here as a parent folder, though on
    // its own, even with a trailing slash, it matches.
    EXPECT_FALSE(fs::existsIgnoringCase(path("shelf/Book.xml")));
    EXPECT_FALSE(fs::existsIgnoringCase(path("Shelf/Book.xm")));
    EXPECT_FALSE(fs::existsIgnoringCase(QString()));
}

TEST_F(FileSysTest, CopyFolderCopiesBytesAndSkipsLinks)
{
    // allByteValues holds every byte value, so any conversion in the copy would show; the CRLF in
    // page.htm checks the same for text.
    const QByteArray binary = allByteValues();
    writeFile(path("src/picture.bin"), binary);
    writeFile(path("src/.hidden"), "hidden");
    writeFile(path("src/sub/deeper/page.htm"), "<p>\r\n</p>");
    makeFolder("src/empty");
    writeFile(path("outside/secret.txt"), "secret");
    // Links of every kind: to a folder and to a file outside the source, one leading nowhere, and
    // "loop" back to the source, which a copy that followed links would enter without end.
    makeLink(path("outside"), "src/linkToFolder");
    makeLink(path("outside/secret.txt"), "src/linkToFile");
    makeLink(path("nowhere"), "src/dangling");
    makeLink(path("src"), "src/sub/loop");

    // The destination's parent "dst" does not exist beforehand, yet the copy succeeds.
    ASSERT_TRUE(fs::copyFolder(path("src"), path("dst/copy"), false));

    EXPECT_EQ(readFile(path("dst/copy/picture.bin")), binary);
    EXPECT_EQ(readFile(path("dst/copy/.hidden")), "hidden");
    EXPECT_EQ(readFile(path("dst/copy/sub/deeper/page.htm")), "<p>\r\n</p>");
    EXPECT_TRUE(QFileInfo(path("dst/copy/empty")).isDir());
    // No link is copied at all, not even as a link.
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

    // Without replacing, files already in the destination keep their old contents.
    ASSERT_TRUE(fs::copyFolder(path("src"), path("dst"), false));
    EXPECT_EQ(readFile(path("dst/a.txt")), "old a");
    EXPECT_EQ(readFile(path("dst/sub/b.txt")), "old b");

    // With replacing, each source file overwrites its namesake, while "keep.txt", which the source
    // lacks, stays.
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
    // The copy needs a folder at "dst/sub", where a file stands; even with replacing allowed it
    // fails, and the message names that path.
    const qfm::Status blocked = fs::copyFolder(path("src"), path("dst"), true);
    EXPECT_FALSE(blocked);
    EXPECT_TRUE(blocked.message().contains(path("dst/sub"))) << blocked.message().toStdString();

    // A missing source fails, and the destination "dst2" must not appear.
    const qfm::Status missing = fs::copyFolder(path("none"), path("dst2"), true);
    EXPECT_FALSE(missing);
    EXPECT_TRUE(missing.message().contains(path("none"))) << missing.message().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("dst2")));

    // Copying a folder into itself would never end.
    EXPECT_FALSE(fs::copyFolder(path("src"), path("src/sub/copy"), true));
    // Both a destination below the source and the source itself are refused, and nothing is left
    // at "src/sub/copy".
    EXPECT_FALSE(fs::copyFolder(path("src"), path("src"), true));
    EXPECT_FALSE(QFileInfo::exists(path("src/sub/copy")));
}

TEST_F(FileSysTest, ReadFileReportsWhatItCannotRead)
{
    const QByteArray binary = allByteValues();
    writeFile(path("data.bin"), binary);
    makeFolder("folder");

    // After the first read, bytes holds the whole file, so the loop's check that it is empty shows
    // a failed read clears what it was given.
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
    // The mark FF FE comes first, then each UTF-16 unit with its low byte first: "A" as 41 00, the
    // euro sign U+20AC as AC 20, the emoji as the surrogate pair D83D DE00, and CR LF as 0D 00 0A
    // 00.
    EXPECT_EQ(readFile(path("u16.txt")), QByteArray::fromHex("fffe 4100 ac20 3dd8 00de 0d00 0a00"));
    EXPECT_TRUE(fs::isUtf16LeFile(path("u16.txt")));

    ASSERT_TRUE(fs::writeUtf16LeWithBom(path("empty16.txt"), QString()));
    // Empty text still gets the two-byte mark, and the mark alone counts as a UTF-16LE file.
    EXPECT_EQ(readFile(path("empty16.txt")), QByteArray::fromHex("fffe"));
    EXPECT_TRUE(fs::isUtf16LeFile(path("empty16.txt")));

    writeFile(path("utf8.txt"), QByteArray::fromHex("efbbbf 41"));
    writeFile(path("be.txt"), QByteArray::fromHex("feff 4100"));
    writeFile(path("short.txt"), QByteArray::fromHex("ff"));
    // None of these is UTF-16LE: a UTF-8 mark, the big-endian mark FE FF, one FF byte (too short
    // for a mark), and a file that does not exist.
    for (const char *name : {"utf8.txt", "be.txt", "short.txt", "missing.txt"})
        EXPECT_FALSE(fs::isUtf16LeFile(path(name))) << name;
}

TEST_F(FileSysTest, SetModifiedNowDatesTheEntryItselfNeverWhatALinkLeadsTo)
{
    // Both files are set back to a fixed earlier time, so a later time afterwards can only come
    // from setModifiedNow.
    const QDateTime longAgo(QDate(2020, 1, 2), QTime(12, 0));
    writeFile(path("page.htm"), "page");
    writeFile(path("outside/note.txt"), "mine");
    for (const char *name : {"page.htm", "outside/note.txt"}) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << name;
        // Qt sets file times only on an open file, hence ReadWrite.
        ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime)) << name;
    }
    makeLink(path("outside/note.txt"), "link.htm");

    ASSERT_TRUE(fs::setModifiedNow(path("page.htm")));
    EXPECT_GT(QFileInfo(path("page.htm")).lastModified(), longAgo);
    EXPECT_EQ(readFile(path("page.htm")), "page");
    // The call succeeds on the link, but the file it leads to keeps its old time.
    ASSERT_TRUE(fs::setModifiedNow(path("link.htm")));
    EXPECT_EQ(QFileInfo(path("outside/note.txt")).lastModified(), longAgo);
    EXPECT_FALSE(fs::setModifiedNow(path("missing.htm")));
}

TEST(FileSysPaths, PathTextHelpers)
{
    // Every backslash becomes a slash, and the trailing one is kept.
    EXPECT_EQ(fs::toSlashes("C:\\books\\My Book\\"), "C:/books/My Book/");

    struct JoinCase {
        QString folder, name, expected;
    };
    // join drops the repeated slashes between the parts and keeps a lone root; with an empty
    // folder it returns the name alone.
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
    // Empty pieces from leading, repeated or trailing slashes are dropped, so "/" and "" have no
    // components and an empty last component.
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
    // Dots make a name unsafe only as "." or ".."; "...", a leading dot and ".." inside a name
    // pass, as does non-ASCII text.
    for (const QString &name :
         {QStringLiteral("My Book"), QStringLiteral("..."), QStringLiteral(".hidden"),
          QStringLiteral("a..b"), QString::fromUtf8("Bücher – 2024 😀")}) {
        EXPECT_TRUE(fs::isSafeComponent(name)) << name.toStdString();
    }
    // These are refused: empty or blank names, whitespace at either end, "." and "..", either kind
    // of slash, a line break, NUL, the control characters 0x7F and 0x85, and an unpaired high
    // surrogate.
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
    // An existing or future path below the shelf is inside; the shelf itself never is. "shelfish"
    // shows that sharing the shelf's name as a prefix does not count.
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
        // "shelf/new/../../outside" shows that ".." after a component that does not exist still
        // climbs out of the shelf.
        EXPECT_EQ(fs::isStrictlyInside(path(c.path), shelf), c.inside);
    }

    // The root may itself be given through a link.
    EXPECT_TRUE(fs::isStrictlyInside(path("shelf/book"), path("shelflink")));
    EXPECT_FALSE(fs::isStrictlyInside(path("outside"), path("shelflink")));
    // The root "/" works as a shelf: "/tmp" lies strictly inside it, "/" itself does not, and an
    // empty path is inside nothing.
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

    // Books reached through "Away", "Linked" or the dangling "Gone" leave the shelf once links are
    // followed; "New" does not exist yet and is accepted.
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
        // A refusal's message names both the book and the shelf as given.
        if (!c.inside) {
            EXPECT_TRUE(inside.message().contains(path(c.book))) << inside.message().toStdString();
            EXPECT_TRUE(inside.message().contains(path(c.shelf))) << inside.message().toStdString();
        }
    }
    // With an empty shelf, every book is refused.
    EXPECT_FALSE(fs::bookFolderInShelf(path("shelf/Topic"), QString()).ok());
    // The checks created nothing: "New" is absent and the links are unchanged.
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
        // Both folders are rebuilt for each case, so one case's links or files never reach the
        // next.
        QDir(path("book")).removeRecursively();
        QDir(path("outside")).removeRecursively();
        makeFolder("book");
        makeFolder("outside");
        c.arrange();

        QString made;
        // On success, made receives the subfolder's full path; with Missing::Leave it is set even
        // though the folder is not created.
        const qfm::Status status =
            fs::folderForWriting(path("book"), QLatin1String(c.sub), made, c.missing);
        EXPECT_EQ(status.ok(), c.ok) << status.message().toStdString();
        if (c.ok)
            EXPECT_EQ(made, path("book/") + QLatin1String(c.sub));
        else
            EXPECT_FALSE(status.message().isEmpty());
        QStringList folders;
        // NoSymLinks keeps links out of this listing, so only real folders made inside the book
        // are counted.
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

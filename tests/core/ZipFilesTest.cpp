// Book archives: packing a book, unpacking it into a shelf, refusing
// archives that would write anywhere else, and the import dialog.
#include "core/AppState.h"
#include "core/BookLock.h"
#include "core/ZipFiles.h"
#include "core/windows/frmPrompt2.h"
#include "platform/fs/FileSys.h"
#include "platform/fs/Leftovers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <zip.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using namespace qfm;
using qfm::test::readFile;
using qfm::test::RecordingReporter;
using qfm::test::writeFile;

namespace {

LanguageTexts englishTexts()
{
    LanguageTexts texts;
    EXPECT_TRUE(texts.load(QStringLiteral(QFM_SOURCE_DIR "/resources/lang/EN/program.xml")));
    return texts;
}

/// Every file and folder below `root`, relative, folders ending in "/".
QStringList snapshot(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        out << QDir(root).relativeFilePath(path) +
                   (info.isDir() && !info.isSymLink() ? QStringLiteral("/") : QString());
    }
    out.sort();
    return out;
}

/// Unzips `archive` into `shelf` while an editor holds the book the
/// archive would replace: the unzip fails naming the editor, asks nothing
/// and leaves everything below `root` as it was.
void expectRefusedUnderItsEditor(const LanguageTexts &texts, const QString &archive,
                                 const QString &shelf, const QString &root)
{
    const QStringList held = snapshot(root);
    RecordingReporter asked;
    const UnzipResult refused = UnzipArchive(texts, asked, archive, shelf);
    EXPECT_EQ(refused.outcome, UnzipResult::Outcome::Failed);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("already open in an editor")))
        << refused.message.toStdString();
    EXPECT_TRUE(asked.messages.isEmpty());
    EXPECT_EQ(snapshot(root), held);
}

/// One member of an archive built with libzip directly, names as stored.
struct Member {
    enum class Type { File, Folder, Link };
    std::string name;
    QByteArray data;
    Type type = Type::File;
    bool stored = false;
};

Member file(std::string name, QByteArray data = "text")
{
    return {std::move(name), std::move(data), Member::Type::File, false};
}
Member folder(std::string name)
{
    return {std::move(name), {}, Member::Type::Folder, false};
}
Member linkMember(std::string name, QByteArray target)
{
    return {std::move(name), std::move(target), Member::Type::Link, false};
}

void buildArchive(const QString &path, const std::vector<Member> &members)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr) << code;
    for (const Member &m : members) {
        if (m.type == Member::Type::Folder) {
            ASSERT_GE(zip_dir_add(archive, m.name.c_str(), 0), 0) << zip_strerror(archive);
            continue;
        }
        zip_source_t *source = zip_source_buffer(archive, m.data.constData(), zip_uint64_t(m.data.size()), 0);
        ASSERT_NE(source, nullptr);
        const zip_int64_t index = zip_file_add(archive, m.name.c_str(), source, 0);
        ASSERT_GE(index, 0) << m.name << ": " << zip_strerror(archive);
        if (m.stored)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        if (m.type == Member::Type::Link)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

/// A small valid book archive's members below `root`.
std::vector<Member> bookMembers(const std::string &root = "Type/Cat/Books/B/")
{
    return {file(root + "qframe.xml", "<book/>"), file(root + "pic01.png", QByteArray("\x89PNG\0\1\2", 7))};
}

class FakeTree : public IShelfTree {
public:
    struct Node {
        QString key, text, tag;
    };
    QString findShelfNodeKey(const QString &name, const QString &folder) const override
    {
        for (const Node &node : nodes)
            if (node.text == name && node.tag == folder)
                return node.key;
        return {};
    }
    void ReinitShelfNode(const QString &key, const QString &name) override
    {
        reloaded << key + QLatin1Char('=') + name;
    }
    QList<Node> nodes;
    QStringList reloaded;
};

class FakeMainWindow : public IMainWindow {
public:
    void showWindow() override {}
    void refreshWindow() override {}
    QRectF geometryTwips() const override { return {}; }
    void setCaption(const QString &) override {}
    void setBusy(bool busy) override { busyCalls << busy; }
    QList<bool> busyCalls;
};

/// Two shelves, the help entry and web shelves in the bookshelves list; the
/// tree knows both local shelves.
struct ShelfFixture {
    ShelfFixture()
    {
        shelfA = tmp.filePath(QStringLiteral("Shelf A"));
        shelfB = tmp.filePath(QStringLiteral("Shelf B"));
        QDir().mkpath(shelfA);
        QDir().mkpath(shelfB);
        app.LangTexts = englishTexts();
        app.reporter = &reporter;
        app.MainForm = &window;
        app.Bookshelves.Add(QStringLiteral("Shelf A"), shelfA);
        app.Bookshelves.Add(QStringLiteral("Help"), tmp.filePath(QStringLiteral("help")));
        app.Bookshelves.Add(QStringLiteral("web:Site"), QStringLiteral("http://example.org/shelf"));
        app.Bookshelves.Add(QStringLiteral("Secure"), QStringLiteral("https://example.org/shelf"));
        app.Bookshelves.Add(QStringLiteral("Odd"), QStringLiteral("/srv/http:/shelf"));
        app.Bookshelves.Add(QStringLiteral("Shelf B"), shelfB);
        tree.nodes = {{QStringLiteral("k1"), QStringLiteral("Shelf A"), shelfA},
                      {QStringLiteral("k2"), QStringLiteral("Shelf B"), shelfB}};
    }

    QTemporaryDir tmp;
    QString shelfA, shelfB;
    RecordingReporter reporter;
    FakeMainWindow window;
    AppState app;
    FakeTree tree;
};

} // namespace

TEST(ZipFiles, BookRoundTripsIntoAnotherShelf)
{
    struct Case {
        const char *format, *folder, *nodeText, *bookFile;
    };
    // A book under its ordering prefix is named after its node's text; a
    // lab lies under its own format folder, not under "Books".
    const Case cases[] = {
        {"Books", "A01Intro", "Intro", "qframe.xml"},
        {"Labs", "First Lab", "First Lab", "lab.xml"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        ShelfFixture f;
        const QString relative = QStringLiteral("Type/Cat/%1/%2").arg(QLatin1String(c.format), QLatin1String(c.folder));
        const QString book = FileSys::join(f.shelfA, relative);
        const QByteArray picture("\x89PNG\r\n\x1a\n\0\0binary\xff", 18);
        writeFile(book + QLatin1Char('/') + QLatin1String(c.bookFile), "<book>caf\xc3\xa9</book>");
        writeFile(book + QStringLiteral("/pic01.png"), picture);
        writeFile(book + QStringLiteral("/thumbnails/pic01.png"), picture.left(9));
        QDir().mkpath(book + QStringLiteral("/highres"));
        writeFile(f.shelfA + QStringLiteral("/Type/Cat/Books/Other/qframe.xml"), "<other/>");
        writeFile(f.shelfA + QStringLiteral("/index.htm"), "shelf page");
        // What writers left mid-way, of a process that ended and of one
        // still at work, is no part of the book.
        writeFile(book + QStringLiteral("/.qfm-4000000-pic02.png.Ab12Cd"), "half a picture");
        writeFile(book + QStringLiteral("/thumbnails/.qfm-removed-1-1-pic01.png"), "an old copy");
        writeFile(book + QStringLiteral("/") + FileSys::temporaryPrefix() +
                      QStringLiteral("qframe.xml.Zz9Yy8"),
                  "<book>half");
        // An editor has the book open: its lock stays behind, without the
        // command being told about it.
        BookLock editor;
        ASSERT_TRUE(editor.lock(book).ok());
        ASSERT_TRUE(QFile::exists(book + QStringLiteral("/.qframe.lock")));

        QString archive;
        const Status packed = ZipBook(f.app.LangTexts, f.shelfA, book, QLatin1String(c.nodeText), &archive);
        ASSERT_TRUE(packed) << packed.message().toStdString();
        EXPECT_EQ(archive, f.shelfA + QStringLiteral("/qframe_") + QLatin1String(c.nodeText) + QStringLiteral(".zip"));

        // Entries relative to the shelf with "/" separators, files deflated,
        // nothing of the other book or of the shelf itself.
        ZipArchive zip;
        ASSERT_TRUE(zip.open(archive));
        QList<ZipEntry> entries;
        ASSERT_TRUE(zip.entries(entries));
        QStringList names;
        for (const ZipEntry &e : entries)
            names << e.name;
        names.sort();
        const QString r = relative + QLatin1Char('/');
        QStringList expected{r, r + QStringLiteral("highres/"), r + QLatin1String(c.bookFile),
                             r + QStringLiteral("pic01.png"), r + QStringLiteral("thumbnails/"),
                             r + QStringLiteral("thumbnails/pic01.png")};
        expected.sort();
        EXPECT_EQ(names, expected);
        zip.close();
        int code = 0;
        zip_t *raw = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
        ASSERT_NE(raw, nullptr);
        zip_stat_t st;
        ASSERT_EQ(zip_stat(raw, (r + QStringLiteral("pic01.png")).toUtf8().constData(), 0, &st), 0);
        EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
        zip_discard(raw);

        ASSERT_TRUE(ImportArchiveIntoShelf(f.app, f.tree, archive, QStringLiteral("Shelf B")))
            << f.reporter.texts().join(QLatin1Char('\n')).toStdString();
        const QString landed = FileSys::join(f.shelfB, relative);
        EXPECT_EQ(readFile(landed + QStringLiteral("/pic01.png")), picture);
        EXPECT_EQ(readFile(landed + QStringLiteral("/thumbnails/pic01.png")), picture.left(9));
        EXPECT_EQ(readFile(landed + QLatin1Char('/') + QLatin1String(c.bookFile)), QByteArray("<book>caf\xc3\xa9</book>"));
        EXPECT_TRUE(QFileInfo(landed + QStringLiteral("/highres")).isDir());
        // No staging folder or other trace is left in the shelf.
        EXPECT_EQ(QDir(f.shelfB).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Type")});
        EXPECT_EQ(f.tree.reloaded, QStringList{QStringLiteral("k2=Shelf B")});
        EXPECT_EQ(f.window.busyCalls, (QList<bool>{true, false}));
        EXPECT_TRUE(f.reporter.messages.isEmpty());
    }
}

TEST(ZipFiles, ZipBookRefusesWhatIsNotABookOfTheShelf)
{
    ShelfFixture f;
    writeFile(f.shelfA + QStringLiteral("/Type/Cat/Books/Intro/qframe.xml"), "<book/>");
    writeFile(f.tmp.filePath(QStringLiteral("Elsewhere/A/B/C/qframe.xml")), "<book/>");
    const struct {
        QString book, nodeText;
    } cases[] = {
        {f.shelfA + QStringLiteral("/Type/Cat/Books"), QStringLiteral("Books")},
        {f.tmp.filePath(QStringLiteral("Elsewhere/A/B/C")), QStringLiteral("C")},
        {f.shelfA + QStringLiteral("/Type/Cat/Books/Intro"), QStringLiteral("../Intro")},
        {f.shelfA + QStringLiteral("/Type/Cat/Books/Missing"), QStringLiteral("Missing")},
    };
    const QString headlineStart = QStringLiteral("The book could not be packed");
    for (const auto &c : cases) {
        const Status status = ZipBook(f.app.LangTexts, f.shelfA, c.book, c.nodeText);
        EXPECT_FALSE(status) << c.book.toStdString();
        EXPECT_TRUE(status.message().startsWith(headlineStart)) << status.message().toStdString();
    }
    EXPECT_EQ(QDir(f.shelfA).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_FALSE(QFileInfo::exists(f.tmp.filePath(QStringLiteral("qframe_../Intro.zip"))));
}

TEST(ZipFiles, HostileArchivesAreRefusedWithNothingWritten)
{
    struct Case {
        const char *label;
        std::vector<Member> extra;
        bool withBook;
        ZipLimits limits;
        const char *reason;
    };
    const ZipLimits normal;
    const Case cases[] = {
        {"absolute path", {file("@TMP@/evil.txt")}, true, normal, "absolute path"},
        {"dot-dot escaping the shelf", {file("Type/Cat/Books/B/../../../../../../evil.txt")}, true, normal, "\"..\""},
        {"dot-dot at the start", {file("../evil.txt")}, true, normal, "\"..\""},
        {"dot-dot staying inside", {file("Type/Cat/Books/B/../B/x.txt")}, true, normal, "\"..\""},
        {"backslashes", {file("Type\\Cat\\Books\\B\\evil.txt")}, true, normal, "backslash"},
        {"drive letter", {file("C:/evil.txt")}, true, normal, "drive letter"},
        {"symbolic link", {linkMember("Type/Cat/Books/B/link", "/etc")}, true, normal, "symbolic link"},
        {"file through a link",
         {linkMember("Type/Cat/Books/B/out", "@TMP@"), file("Type/Cat/Books/B/out/evil.txt")}, true, normal,
         "symbolic link"},
        {"file below a file", {file("Type/Cat/Books/B/pic01.png/evil.txt")}, true, normal, "below a file"},
        {"book file at the top", {file("qframe.xml")}, false, normal, "book folder"},
        {"three levels only", {file("Type/Cat/Books/qframe.xml")}, false, normal, "book folder"},
        {"stray file beside the book", {file("Type/readme.txt")}, true, normal, "book folder"},
        {"stray folder beside the book", {folder("Type/Other/")}, true, normal, "does not belong"},
        {"two books", {file("Type/Cat/Books/C/qframe.xml")}, true, normal, "more than one book"},
        {"no book file", {file("Type/Cat/Books/B/notes.txt")}, false, normal, "no book file"},
        {"support folder level", {file("_Type/Cat/Books/B/qframe.xml")}, false, normal, "cannot hold a book"},
        {"hidden book folder", {file("Type/Cat/Books/.B/qframe.xml")}, false, normal, "cannot hold a book"},
        {"too many entries", {file("Type/Cat/Books/B/a.txt"), file("Type/Cat/Books/B/b.txt")}, true,
         ZipLimits{3, normal.maxTotalBytes}, "entries"},
        {"too large", {file("Type/Cat/Books/B/big.bin", QByteArray(5000, 'x'))}, true, ZipLimits{100, 1000},
         "bytes"},
    };
    const LanguageTexts texts = englishTexts();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir tmp;
        const QString shelf = tmp.filePath(QStringLiteral("shelf"));
        writeFile(shelf + QStringLiteral("/index.htm"), "shelf page");
        std::vector<Member> members = c.withBook ? bookMembers() : std::vector<Member>{};
        // "@TMP@" stands for the temporary folder, outside the shelf.
        const std::string placeholder = "@TMP@";
        for (Member m : c.extra) {
            if (const auto at = m.name.find(placeholder); at != std::string::npos)
                m.name.replace(at, placeholder.size(), tmp.path().toStdString());
            if (m.data == placeholder.c_str())
                m.data = tmp.path().toUtf8();
            members.push_back(m);
        }
        const QString archive = tmp.filePath(QStringLiteral("hostile.zip"));
        buildArchive(archive, members);
        const QStringList before = snapshot(tmp.path());

        RecordingReporter reporter;
        const UnzipResult result = UnzipArchive(texts, reporter, archive, shelf, c.limits);
        EXPECT_EQ(result.outcome, UnzipResult::Outcome::Failed);
        EXPECT_TRUE(result.message.startsWith(texts.formatLangText(QStringLiteral("zipbad"), archive)))
            << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QLatin1String(c.reason))) << result.message.toStdString();
        EXPECT_EQ(snapshot(tmp.path()), before);
        EXPECT_TRUE(reporter.messages.isEmpty());
    }
}

TEST(ZipFiles, DamagedDataPartWayLeavesTheShelfAsItWas)
{
    // The second file's bytes are damaged after the first file unpacked
    // fine; an older copy of the book is in the shelf and the user agrees to
    // replace it.
    QTemporaryDir tmp;
    const QString shelf = tmp.filePath(QStringLiteral("shelf"));
    writeFile(shelf + QStringLiteral("/Type/Cat/Books/B/qframe.xml"), "old book");
    writeFile(shelf + QStringLiteral("/Type/Cat/Books/B/old.txt"), "old");
    const QByteArray marker("DAMAGE-THIS-DATA-PLEASE");
    std::vector<Member> members = bookMembers();
    Member damaged = file("Type/Cat/Books/B/zz.txt", marker.repeated(20));
    damaged.stored = true;
    members.push_back(damaged);
    const QString archive = tmp.filePath(QStringLiteral("damaged.zip"));
    buildArchive(archive, members);
    QByteArray bytes = readFile(archive);
    const qsizetype at = bytes.indexOf(marker);
    ASSERT_GE(at, 0);
    bytes[at] = 'X';
    writeFile(archive, bytes);
    const QStringList before = snapshot(tmp.path());

    const LanguageTexts texts = englishTexts();
    RecordingReporter reporter;
    const UnzipResult result = UnzipArchive(texts, reporter, archive, shelf);
    EXPECT_EQ(result.outcome, UnzipResult::Outcome::Failed);
    EXPECT_TRUE(result.message.startsWith(texts.formatLangText(QStringLiteral("ziperr"), archive)))
        << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QLatin1String("CRC"))) << result.message.toStdString();
    EXPECT_EQ(snapshot(tmp.path()), before);
    EXPECT_EQ(readFile(shelf + QStringLiteral("/Type/Cat/Books/B/qframe.xml")), QByteArray("old book"));
}

TEST(ZipFiles, ExistingBookIsReplacedOnlyAfterYes)
{
    QTemporaryDir tmp;
    const QString shelf = tmp.filePath(QStringLiteral("shelf"));
    // The type folder exists in other letter case; it is reused, and the
    // book in it counts as the same book.
    const QString existing = shelf + QStringLiteral("/type/Cat/Books/B");
    writeFile(existing + QStringLiteral("/qframe.xml"), "old book");
    writeFile(existing + QStringLiteral("/old.txt"), "old");
    writeFile(shelf + QStringLiteral("/type/Cat/Books/Neighbour/qframe.xml"), "neighbour");
    const QString archive = tmp.filePath(QStringLiteral("book.zip"));
    buildArchive(archive, bookMembers());
    const QStringList before = snapshot(tmp.path());
    const LanguageTexts texts = englishTexts();

    RecordingReporter no;
    no.answers = {false};
    const UnzipResult kept = UnzipArchive(texts, no, archive, shelf);
    EXPECT_EQ(kept.outcome, UnzipResult::Outcome::Declined);
    ASSERT_EQ(no.messages.size(), 1);
    EXPECT_EQ(no.messages[0].text, texts.formatLangText(QStringLiteral("zipask"), QStringLiteral("Type/Cat/Books/B")));
    EXPECT_EQ(snapshot(tmp.path()), before);

    // While an editor holds the book it is not replaced, and nothing is
    // asked.
    {
        BookLock editor;
        ASSERT_TRUE(editor.lock(existing).ok());
        expectRefusedUnderItsEditor(texts, archive, shelf, tmp.path());
    }

    RecordingReporter yes;
    yes.answers = {true};
    const UnzipResult replaced = UnzipArchive(texts, yes, archive, shelf);
    ASSERT_EQ(replaced.outcome, UnzipResult::Outcome::Unpacked) << replaced.message.toStdString();
    EXPECT_EQ(yes.messages.size(), 1);
    EXPECT_EQ(replaced.bookFolder, QFileInfo(existing).canonicalFilePath());
    EXPECT_EQ(readFile(existing + QStringLiteral("/qframe.xml")), QByteArray("<book/>"));
    EXPECT_FALSE(QFileInfo::exists(existing + QStringLiteral("/old.txt")));
    EXPECT_EQ(readFile(shelf + QStringLiteral("/type/Cat/Books/Neighbour/qframe.xml")), QByteArray("neighbour"));
    EXPECT_EQ(QDir(shelf).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("type")});

    // A new book asks nothing.
    RecordingReporter silent;
    silent.defaultAnswer = false;
    const QString other = tmp.filePath(QStringLiteral("other.zip"));
    buildArchive(other, bookMembers("Type2/Cat/Books/New/"));
    EXPECT_TRUE(UnzipArchive(texts, silent, other, shelf).unpacked());
    EXPECT_TRUE(silent.messages.isEmpty());
}

TEST(ZipFiles, APackedLockIsNotUnpacked)
{
    // The lock of an editor on another machine, as a file and as a folder
    // of that name; either would keep the book from being opened here.
    const QByteArray foreignLock = "4242\nQuillframe Maker\nelsewhere.example\n";
    const struct {
        const char *what;
        std::vector<Member> lock;
    } cases[] = {
        {"lock file", {file("Type/Cat/Books/B/.qframe.lock", foreignLock)}},
        {"lock folder",
         {folder("Type/Cat/Books/B/.qframe.lock/"),
          file("Type/Cat/Books/B/.qframe.lock/inner", foreignLock)}},
    };
    const LanguageTexts texts = englishTexts();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString shelf = tmp.filePath(QStringLiteral("shelf"));
        QDir().mkpath(shelf);
        std::vector<Member> members = bookMembers();
        members.insert(members.end(), c.lock.begin(), c.lock.end());
        const QString archive = tmp.filePath(QStringLiteral("book.zip"));
        buildArchive(archive, members);

        RecordingReporter reporter;
        const UnzipResult result = UnzipArchive(texts, reporter, archive, shelf);
        ASSERT_TRUE(result.unpacked()) << result.message.toStdString();
        EXPECT_EQ(snapshot(result.bookFolder),
                  (QStringList{QStringLiteral("pic01.png"), QStringLiteral("qframe.xml")}));
        BookLock editor;
        const Status locked = editor.lock(result.bookFolder);
        EXPECT_TRUE(locked) << locked.message().toStdString();
    }
}

TEST(ZipFiles, FilesThatAreNoZipArchivesAreReported)
{
    QTemporaryDir tmp;
    const QString shelf = tmp.filePath(QStringLiteral("shelf"));
    QDir().mkpath(shelf);
    writeFile(tmp.filePath(QStringLiteral("broken.zip")), "this is only text, not an archive");
    writeFile(tmp.filePath(QStringLiteral("empty.zip")), "");
    buildArchive(tmp.filePath(QStringLiteral("ARCHIVE.Zip")), bookMembers());
    buildArchive(tmp.filePath(QStringLiteral("notes.txt")), bookMembers());
    const LanguageTexts texts = englishTexts();

    const struct {
        const char *name;
        bool accepted;
    } drops[] = {{"broken.zip", false}, {"empty.zip", false}, {"notes.txt", false},
                 {"ARCHIVE.Zip", true}, {"missing.zip", false}};
    for (const auto &d : drops) {
        const QString path = tmp.filePath(QLatin1String(d.name));
        const Status status = CheckDroppedArchive(texts, path);
        EXPECT_EQ(status.ok(), d.accepted) << d.name;
        if (!d.accepted) {
            EXPECT_TRUE(status.message().startsWith(texts.formatLangText(QStringLiteral("3013"), path)))
                << status.message().toStdString();
        }
    }

    // Through the import dialog's OK: libzip's reason is shown, the shelf
    // stays as it was and is not reloaded.
    ShelfFixture f;
    const QString broken = tmp.filePath(QStringLiteral("broken.zip"));
    const QStringList before = snapshot(f.tmp.path());
    EXPECT_TRUE(ImportArchiveIntoShelf(f.app, f.tree, broken, QStringLiteral("Shelf B")));
    ASSERT_EQ(f.reporter.messages.size(), 1);
    const QString shown = f.reporter.messages[0].text;
    EXPECT_TRUE(shown.startsWith(texts.formatLangText(QStringLiteral("zipopen"), broken))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QLatin1String("Not a zip archive"))) << shown.toStdString();
    EXPECT_EQ(snapshot(f.tmp.path()), before);
    EXPECT_TRUE(f.tree.reloaded.isEmpty());
    EXPECT_EQ(f.window.busyCalls, (QList<bool>{true, false}));
}

TEST(ZipFiles, ABookFolderThatIsALinkIsNotReplacedUnderItsEditor)
{
    // "B" is a link within the shelf to the book "Real", and the editor
    // opened the book as "B": replacing "B" would give the editor another
    // book under its feet.
    QTemporaryDir tmp;
    const QString shelf = tmp.filePath(QStringLiteral("shelf"));
    const QString real = shelf + QStringLiteral("/Type/Cat/Books/Real");
    const QString linked = shelf + QStringLiteral("/Type/Cat/Books/B");
    writeFile(real + QStringLiteral("/qframe.xml"), "edited book");
    ASSERT_TRUE(QFile::link(real, linked));
    ASSERT_TRUE(FileSys::bookFolderInShelf(linked, shelf).ok());
    const QString archive = tmp.filePath(QStringLiteral("book.zip"));
    buildArchive(archive, bookMembers());
    const LanguageTexts texts = englishTexts();

    BookLock editor;
    ASSERT_TRUE(editor.lock(linked).ok());
    expectRefusedUnderItsEditor(texts, archive, shelf, tmp.path());
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(readFile(linked + QStringLiteral("/qframe.xml")), QByteArray("edited book"));
}

TEST(ZipFiles, LinksInTheShelfDoNotCarryTheBookOut)
{
    // The archive is harmless; the shelf's own type folder is a link to a
    // folder elsewhere.
    QTemporaryDir tmp;
    const QString shelf = tmp.filePath(QStringLiteral("shelf"));
    const QString outside = tmp.filePath(QStringLiteral("outside"));
    QDir().mkpath(shelf);
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, shelf + QStringLiteral("/Type")));
    const QString archive = tmp.filePath(QStringLiteral("book.zip"));
    buildArchive(archive, bookMembers());
    const QStringList before = snapshot(tmp.path());

    const LanguageTexts texts = englishTexts();
    RecordingReporter reporter;
    const UnzipResult result = UnzipArchive(texts, reporter, archive, shelf);
    EXPECT_EQ(result.outcome, UnzipResult::Outcome::Failed);
    EXPECT_TRUE(result.message.contains(QLatin1String("outside the bookshelf"))) << result.message.toStdString();
    EXPECT_EQ(snapshot(tmp.path()), before);
    EXPECT_EQ(snapshot(outside), QStringList());
}

TEST(ZipFiles, ImportDialogOffersLocalShelvesAndWaitsForAChoice)
{
    ShelfFixture f;
    const QString archive = f.tmp.filePath(QStringLiteral("book.zip"));
    buildArchive(archive, bookMembers());
    // The tree lost the shelf's node since start-up: "zipkey", nothing
    // unpacked, the dialog stays open for another choice.
    f.tree.nodes[1].text = QStringLiteral("Renamed");

    frmPrompt2 dialog(f.app, f.tree, archive);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose a Bookshelf"));
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("List1"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("btnOK"));
    auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("btnCancel"));
    ASSERT_TRUE(list && ok && cancel);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Shelf A"), QStringLiteral("Shelf B")}));
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_FALSE(ok->isEnabled());

    list->item(1)->setSelected(true);
    EXPECT_TRUE(ok->isEnabled());
    ok->click();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(f.reporter.contains(f.app.LangTexts.formatLangText(QStringLiteral("zipkey"), QStringLiteral("Shelf B"))));
    EXPECT_EQ(snapshot(f.shelfB), QStringList());
    EXPECT_TRUE(f.tree.reloaded.isEmpty());

    f.tree.nodes[1].text = QStringLiteral("Shelf B");
    ok->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_TRUE(QFileInfo::exists(f.shelfB + QStringLiteral("/Type/Cat/Books/B/qframe.xml")));
    EXPECT_EQ(f.tree.reloaded, QStringList{QStringLiteral("k2=Shelf B")});

    list->clearSelection();
    EXPECT_FALSE(ok->isEnabled());
}

// What a process that ended mid-way left in a book folder: its writers'
// temporary and parked files go when the book is next read or written,
// the author's files stay however alike their names, and a journal that
// is none of the program's moves nothing.
#include "BookTestSupport.h"

#include "platform/fs/FileSys.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>

#include <unistd.h>

using namespace qfm;
using qfm::test::addPage;
using qfm::test::BookFixture;
using qfm::test::filesBelow;
using qfm::test::Links;
using qfm::test::readFile;
using qfm::test::writeFile;
using qfm::test::writePicture;

namespace {

/// A final book of two pages with pictures in every folder the program
/// writes into.
clsLab twoPageBook(BookFixture &fixture)
{
    clsLab book = fixture.makeBook();
    for (int page = 1; page <= 2; ++page) {
        addPage(book);
        book.setCurrentText(QStringLiteral("page %1").arg(page));
        book.setCurrentPic(QStringLiteral("pic0%1.png").arg(page));
        for (const char *sub : {"", "highres/", "thumbnails/"})
            writePicture(book.labPath() + QLatin1String(sub) +
                             QStringLiteral("pic0%1.png").arg(page),
                         10 + page, 1);
    }
    return book;
}

} // namespace

TEST(BookFolderRepair, LeftoversOfEndedWritersGoWhenTheBookIsReadOrWritten)
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QString other = QString::number(qfm::test::endedProcessId());
    const QString running = QString::number(::getppid());
    // Names as the program's writers make them: of another process, left
    // when it ended; of this one, still being written; of another that
    // runs, an author's file that looks alike.
    const QStringList leftovers = {
        QStringLiteral(".qfm-%1-qframe.xml.Ab12Cd").arg(other),
        QStringLiteral(".qfm-%1-qframe.txt.zzzzzz").arg(other),
        QStringLiteral(".qfm-%1-pic01.png.X1y2Z3").arg(other),
        QStringLiteral(".qfm-removed-%1-1-pic02.png").arg(other),
        QStringLiteral(".qfm-removed-%1-3-slide01.htm").arg(other),
    };
    const QStringList kept = {
        QStringLiteral(".qfm-%1-qframe.xml.Ab12Cd").arg(self),
        QStringLiteral(".qfm-removed-%1-1-pic02.png").arg(self),
        QStringLiteral(".qfm-%1-notes.backup").arg(running),
        // The author's own, alike but none of the program's names.
        QStringLiteral(".qframe.xml.backup"),
        QStringLiteral(".qfm-notes.txt"),
        QStringLiteral(".qfm-%1-notes.txt").arg(other),
        QStringLiteral(".qfm-removed-notes.txt"),
        QStringLiteral("qfm-%1-qframe.xml.Ab12Cd").arg(other),
    };
    const QStringList folders = {QString(), QStringLiteral("highres/"),
                                 QStringLiteral("thumbnails/"), QStringLiteral("final/"),
                                 QStringLiteral("final/highres/")};

    const struct {
        const char *name;
        std::function<Status(clsLab &)> open;
    } ways[] = {
        {"read", [](clsLab &book) { return book.readLabFile(); }},
        {"written", [](clsLab &book) { return book.LabToXMLFile(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        BookFixture fixture;
        clsLab book = twoPageBook(fixture);
        book.Version = QStringLiteral("final");
        const QString folder = book.labPath();
        for (const QString &sub : folders) {
            for (const QString &name : leftovers + kept)
                writeFile(folder + sub + name, "x");
        }
        // A folder of such a name is nobody's temporary file.
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral(".qfm-%1-x.htm.AbCdEf").arg(other)));
        // A linked picture folder leads elsewhere: nothing there is touched.
        const QString elsewhere = fixture.dir.path() + QStringLiteral("/elsewhere");
        writeFile(elsewhere + QLatin1Char('/') + leftovers.first(), "not the book's");
        ASSERT_TRUE(QDir(folder + QStringLiteral("thumbnails")).removeRecursively());
        ASSERT_TRUE(QFile::link(elsewhere, folder + QStringLiteral("thumbnails")));

        const Status opened = way.open(book);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        for (const QString &sub : folders) {
            if (sub == QLatin1String("thumbnails/"))
                continue;
            for (const QString &name : leftovers)
                EXPECT_FALSE(QFileInfo::exists(folder + sub + name)) << (sub + name).toStdString();
            for (const QString &name : kept)
                EXPECT_TRUE(QFileInfo::exists(folder + sub + name)) << (sub + name).toStdString();
        }
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral(".qfm-%1-x.htm.AbCdEf").arg(other)).isDir());
        EXPECT_TRUE(QFileInfo::exists(elsewhere + QLatin1Char('/') + leftovers.first()));
    }
}

TEST(BookFolderRepair, JournalThatIsNoneOfTheProgramsMovesNothing)
{
    // Each would take a file of the book out of it, or write outside it,
    // were its paths taken as they stand. The book lies five folders below
    // the test's folder; "linked" is a link to that folder. A step is undone
    // (its target moved back to its source) when the book file does not
    // hold the journal's first file.
    const struct {
        const char *name;
        QByteArray journal;
    } cases[] = {
        {"not a journal", "<steps/>"},
        {"a step out of the book",
         R"({"steps":[["../../../../../moved.txt","pic01.png"]],"files":[]})"},
        {"a step through a linked folder",
         R"({"steps":[["linked/moved.txt","linked/outside.txt"]],"files":[]})"},
        {"a step between folders", R"({"steps":[["highres/pic09.png","pic01.png"]],"files":[]})"},
        {"a book file out of the book",
         R"({"steps":[],"files":[["qframe.xml","XML"],["../../../../../outside.txt","aGFja2Vk"]]})"},
        {"a book file that is not base64", R"({"steps":[],"files":[["qframe.xml","*"]]})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BookFixture fixture;
        clsLab book = twoPageBook(fixture);
        ASSERT_TRUE(book.LabToXMLFile().ok());
        writeFile(fixture.dir.path() + QStringLiteral("/outside.txt"), "outside");
        ASSERT_TRUE(QFile::link(fixture.dir.path(), book.labPath() + QStringLiteral("linked")));
        QByteArray journal = c.journal;
        journal.replace("XML", readFile(book.labPath() + QStringLiteral("qframe.xml")).toBase64());
        writeFile(book.labPath() + QStringLiteral(".qframe.journal"), journal);
        const auto before = filesBelow(fixture.dir.path(), Links::AsLinks);

        clsLab reader = fixture.makeBook();
        const Status read = reader.readLabFile();
        EXPECT_FALSE(read.ok());
        EXPECT_TRUE(read.message().contains(book.labPath() + QStringLiteral(".qframe.journal")))
            << read.message().toStdString();
        // Nothing is written over a book that was not read either.
        EXPECT_FALSE(reader.LabToXMLFile().ok());
        EXPECT_EQ(filesBelow(fixture.dir.path(), Links::AsLinks), before);
    }
}

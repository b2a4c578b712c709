// A page change killed half way: another process inserts or deletes a page
// of a large book, reporting each file it renames or removes and waiting
// for a go-ahead, and is ended with SIGKILL at chosen moments of the
// change; the next reader of the book finds every page with its own
// pictures, the book before or after the change, and nothing left over.
#include "PageChangeChildProcess.h"

#include <QDir>

#include <climits>
#include <string>

using namespace qfm;
using namespace qfm::test;

namespace {

const Moment kMoments[] = {
    {"after the first rename", 1, nullptr, nullptr, 0},
    {"after a few renames", 5, nullptr, nullptr, 0},
    {"while renaming in the book folder", 150, nullptr, nullptr, 0},
    {"while renaming in highres", 450, nullptr, nullptr, 0},
    {"while renaming in thumbnails", 800, nullptr, nullptr, 0},
    {"once the journal names the book files", INT_MAX, "rename", ".qframe.journal", 2},
    {"once the book file is written", INT_MAX, "rename", "qframe.xml", 1},
    {"once the book text is written", INT_MAX, "rename", "qframe.txt", 1},
    {"once the journal is removed", INT_MAX, "unlink", ".qframe.journal", 1},
    {"once a removed picture is deleted", INT_MAX, "unlink", ".qfm-removed-", 1},
    {"never", INT_MAX, nullptr, nullptr, 0},
};

/// The book "Big", a copy of the large template book; its folder.
QString makeBigBook(BookFixture &fixture)
{
    makeTemplate(fixture, QStringLiteral("Template"));
    const QString folder = fixture.makeBook(QStringLiteral("Big")).labPath();
    copyBook(fixture.makeBook(QStringLiteral("Template")).labPath(), folder);
    return folder;
}

} // namespace

TEST(PageChangeCrash, EveryPageKeepsItsPicturesWhereverTheChangeIsKilled)
{
    BookFixture fixture;
    makeTemplate(fixture, QStringLiteral("Template"));
    const QString shelf = fixture.shelf().chopped(1);
    const QString original = fixture.makeBook(QStringLiteral("Template")).labPath();
    const QString folder = fixture.makeBook(QStringLiteral("Big")).labPath();

    struct Operation {
        const char *name;
        bool insert;
        int at;
    } operations[] = {{"insert", true, 4}, {"delete", false, 4}};
    for (const Operation &operation : operations) {
        for (const Moment &moment : kMoments) {
            SCOPED_TRACE(std::string(operation.name) + " killed " + moment.what);
            copyBook(original, folder);
            const bool killed = runAndKill({QLatin1String(operation.name), shelf,
                                            QStringLiteral("Big"), QString::number(operation.at)},
                                           moment);
            // Every moment but the last comes before the change ends.
            EXPECT_EQ(killed, &moment != &kMoments[std::size(kMoments) - 1]);
            expectWholeBook(fixture, operation.insert, operation.at, moment.what);
        }
    }
}

TEST(PageChangeCrash, ARepairKilledHalfWayIsFinishedByTheNextReader)
{
    BookFixture fixture;
    const QString shelf = fixture.shelf().chopped(1);
    const QString folder = makeBigBook(fixture);

    // The insertion is cut short with most pictures of the book folder
    // renamed; the first reader, undoing it, is cut short in turn.
    ASSERT_TRUE(
        runAndKill({QStringLiteral("insert"), shelf, QStringLiteral("Big"), QStringLiteral("4")},
                   {"the change", 250, nullptr, nullptr, 0}));
    ASSERT_TRUE(runAndKill({QStringLiteral("read"), shelf, QStringLiteral("Big")},
                           {"the repair", 100, nullptr, nullptr, 0}));
    ASSERT_TRUE(QFileInfo::exists(folder + kJournal));
    expectWholeBook(fixture, true, 4, "after the second reader");
}

TEST(PageChangeCrash, AnotherProcessAtWorkInTheBookKeepsItsJournalAndFiles)
{
    BookFixture fixture;
    const QString shelf = fixture.shelf().chopped(1);
    const QString folder = makeBigBook(fixture);
    ASSERT_TRUE(
        runAndKill({QStringLiteral("delete"), shelf, QStringLiteral("Big"), QStringLiteral("4")},
                   {"the change", 300, nullptr, nullptr, 0}));
    ASSERT_TRUE(QFileInfo::exists(folder + kJournal));
    // What an ended writer of another process left.
    writeFile(folder + QStringLiteral(".qfm-1-qframe.txt.Ab12Cd"), "left");

    // Another instance takes the book (its lock, which the killed one left)
    // before this one reads it: the half-done change is its to settle.
    Child holder({QStringLiteral("hold"), shelf, QStringLiteral("Big")});
    ASSERT_TRUE(holder.waitForLine("locked")) << holder.printed.toStdString();
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    {
        clsLab book = fixture.makeBook(QStringLiteral("Big"));
        EXPECT_TRUE(book.readLabFile().ok());
        EXPECT_TRUE(book.LabToXMLFile().ok());
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
    EXPECT_TRUE(QFileInfo::exists(folder + kJournal));

    // Once it has let go, the next reader settles the change.
    holder.closeInput();
    const int status = holder.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    expectWholeBook(fixture, false, 4, "after the other instance let go");
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral(".qfm-1-qframe.txt.Ab12Cd")));
}

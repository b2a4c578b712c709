// A page change killed half way: another process inserts or deletes a page
// of a large book, reporting each file it renames or removes and waiting
// for a go-ahead, and is ended with SIGKILL at chosen moments of the
// change; the next reader of the book finds every page with its own
// pictures, the book before or after the change, and nothing left over.
#include "PageChangeChildProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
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
    const QString left =
        folder + QStringLiteral(".qfm-%1-qframe.txt.Ab12Cd").arg(qfm::test::endedProcessId());
    writeFile(left, "left");

    // Another instance takes the book (its lock, which the killed one left)
    // before this one reads it: the half-done change is its to settle.
    Child holder(QFM_PAGE_CHANGE_CHILD, {QStringLiteral("hold"), shelf, QStringLiteral("Big")});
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
    EXPECT_FALSE(QFileInfo::exists(left));
}

// No test can cut the power, but the order in which a change syncs its
// folders shows: the journal is on the disk before the first file moves,
// the renames of every folder before the journal names the book files,
// that journal before the book file has its new content, the book files
// before the journal goes, and the journal's removal before anything else
// of the book changes. A folder is synced once a step, not once a file.
TEST(PageChangeCrash, EachStepOfAChangeReachesTheDiskBeforeTheNextBegins)
{
    BookFixture fixture;
    const QString shelf = fixture.shelf().chopped(1);
    const QString folder = makeBigBook(fixture);
    QByteArray printed;
    ASSERT_FALSE(
        runAndKill({QStringLiteral("delete"), shelf, QStringLiteral("Big"), QStringLiteral("4")},
                   {"never", INT_MAX, nullptr, nullptr, 0}, &printed));

    const auto canonical = [](const QString &path) { return QFileInfo(path).canonicalFilePath(); };
    struct Event {
        QByteArray kind;
        QString folder;
        QString name;
    };
    QList<Event> events;
    for (const QByteArray &line : printed.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space < 0)
            continue;
        const QByteArray kind = line.left(space);
        const QFileInfo path(QFile::decodeName(line.mid(space + 1)));
        events.append(kind == "sync" ? Event{kind, canonical(path.filePath()), QString()}
                                     : Event{kind, canonical(path.path()), path.fileName()});
    }
    const QString book = canonical(folder);
    const auto find = [&events](const char *kind, const QString &name, qsizetype from) {
        for (qsizetype i = from; i < events.size(); ++i) {
            if (events[i].kind == kind && events[i].name.startsWith(name))
                return i;
        }
        return qsizetype(-1);
    };
    const auto syncedBetween = [&events](qsizetype after, qsizetype before, const QString &in) {
        for (qsizetype i = after + 1; i < before; ++i) {
            if (events[i].kind == "sync" && events[i].folder == in)
                return true;
        }
        return false;
    };

    const qsizetype journal = find("rename", kJournal, 0);
    const qsizetype namesBookFiles = find("rename", kJournal, journal + 1);
    const qsizetype bookFile = find("rename", QStringLiteral("qframe.xml"), namesBookFiles);
    const qsizetype journalGone = find("unlink", kJournal, bookFile);
    const qsizetype parkedGone = find("unlink", QStringLiteral(".qfm-removed-"), journalGone);
    ASSERT_TRUE(journal >= 0 && namesBookFiles > journal && bookFile > namesBookFiles &&
                journalGone > bookFile && parkedGone > journalGone)
        << printed.right(3000).toStdString();

    EXPECT_TRUE(syncedBetween(journal, find("rename", QString(), journal + 1), book));
    QMap<QString, qsizetype> lastRename;
    for (qsizetype i = journal + 1; i < namesBookFiles; ++i) {
        if (events[i].kind == "rename")
            lastRename[events[i].folder] = i;
    }
    EXPECT_EQ(lastRename.keys(), QStringList({book, book + QStringLiteral("/highres"),
                                              book + QStringLiteral("/thumbnails")}));
    for (auto moved = lastRename.cbegin(); moved != lastRename.cend(); ++moved)
        EXPECT_TRUE(syncedBetween(*moved, namesBookFiles, moved.key()))
            << moved.key().toStdString();
    EXPECT_TRUE(syncedBetween(namesBookFiles, bookFile, book));
    const qsizetype lastBookFile =
        std::max(bookFile, find("rename", QStringLiteral("qframe.txt"), namesBookFiles));
    EXPECT_TRUE(syncedBetween(lastBookFile, journalGone, book));
    EXPECT_TRUE(syncedBetween(journalGone, parkedGone, book));
    EXPECT_LT(std::count_if(events.cbegin(), events.cend(),
                            [](const Event &event) { return event.kind == "sync"; }),
              12);
}

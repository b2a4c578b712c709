// A page change killed half way: another process inserts or deletes a page
// of a large book and is ended with SIGKILL at chosen moments of the
// change; the next reader of the book finds every page with its own
// pictures, the book before or after the change, and nothing left over.
#include "BookTestSupport.h"

#include "book/clsFileMoves.h"
#include "core/BookLock.h"
#include "platform/fs/FileSys.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QSet>

#include <climits>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qfm;
using qfm::test::BookFixture;
using qfm::test::pictureSize;
using qfm::test::writeFile;
using qfm::test::writePicture;

namespace {

constexpr int kPages = 300;
const QString kFolders[] = {QString(), QStringLiteral("highres/"), QStringLiteral("thumbnails/")};

QString pictureName(int page, int origin)
{
    // Every seventh picture a JPEG: renumbering keeps each extension.
    return QStringLiteral("pic%1%2")
        .arg(page, 2, 10, QLatin1Char('0'))
        .arg(origin % 7 == 0 ? QStringLiteral(".jpg") : QStringLiteral(".png"));
}

QString pageText(int origin)
{
    return QStringLiteral("text of page %1").arg(origin);
}

/// The book every run starts from: page n says so in its text, and each
/// copy of its picture is n pixels wide and as high as its folder's number,
/// so that a picture tells which page and folder it belongs to.
void makeTemplate(BookFixture &fixture, const QString &name)
{
    clsLab book = fixture.makeBook(name);
    for (int origin = 1; origin <= kPages; ++origin) {
        test::addPage(book);
        book.setCurrentText(pageText(origin));
        book.setCurrentPic(pictureName(origin, origin));
        for (int f = 0; f < 3; ++f)
            writePicture(book.labPath() + kFolders[f] + pictureName(origin, origin), origin, f + 1);
    }
    ASSERT_TRUE(book.LabToXMLFile().ok()) << fixture.reporter.texts().join('\n').toStdString();
    writeFile(book.labPath() + QStringLiteral("slide01.htm"), "generated");
    writeFile(book.labPath() + QStringLiteral("lab01.htm"), "generated");
}

void copyBook(const QString &from, const QString &to)
{
    ASSERT_TRUE(!QFileInfo::exists(to) || QDir(to).removeRecursively());
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // Not synced to disk, unlike a copy through QFile::copy: nine
        // hundred pictures each run.
        writeFile(to + source.mid(from.size()), test::readFile(source));
    }
}

/// The helper process, its standard input and output through pipes.
class Child {
  public:
    explicit Child(const QStringList &arguments)
    {
        std::vector<std::string> strings{QStringLiteral(QFM_PAGE_CHANGE_CHILD).toStdString()};
        for (const QString &argument : arguments)
            strings.push_back(argument.toStdString());
        std::vector<char *> argv;
        for (std::string &s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        int out[2], in[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(in[0]);
        m_out = out[0];
        m_in = in[1];
    }
    ~Child()
    {
        closeInput();
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    int output() const { return m_out; }

    /// Reads what the child printed; false at its end.
    bool readOutput()
    {
        char buffer[256];
        const ssize_t got = ::read(m_out, buffer, sizeof buffer);
        if (got > 0)
            printed.append(buffer, got);
        return got > 0;
    }
    /// Waits until the child has printed `line` (true) or has ended.
    bool waitForLine(const QByteArray &line)
    {
        while (!printed.split('\n').contains(line)) {
            if (!readOutput())
                return false;
        }
        return true;
    }
    void closeInput()
    {
        if (m_in >= 0)
            ::close(m_in);
        m_in = -1;
    }
    /// Waits for the child's end; its wait status.
    int wait()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

    QByteArray printed;

  private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_in = -1;
};

/// When to kill the child: after `moves` entries were renamed into the
/// book's folders, or at the `nth` rename onto the name `onto`.
struct Moment {
    const char *what;
    int moves;
    const char *onto;
    int nth;
};

/// Runs the child on the book and kills it at `moment`, watching the
/// renames in the book's folders as they happen. True when it was killed,
/// false when it ended first.
bool runAndKill(const QString &folder, const QStringList &arguments, const Moment &moment)
{
    const int watch = ::inotify_init1(IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    for (const QString &sub : kFolders)
        EXPECT_GE(
            ::inotify_add_watch(watch, QFile::encodeName(folder + sub).constData(), IN_MOVED_TO),
            0);

    Child child(arguments);
    EXPECT_TRUE(child.started());
    int moves = 0, onto = 0;
    bool killed = false, ended = false;
    while (!killed && !ended) {
        pollfd fds[] = {{watch, POLLIN, 0}, {child.output(), POLLIN, 0}};
        // Only a child that hangs runs into this bound.
        if (::poll(fds, 2, 120000) <= 0) {
            ADD_FAILURE() << moment.what << ": the child neither moved a file nor ended";
            break;
        }
        if (fds[0].revents & POLLIN) {
            alignas(inotify_event) char buffer[64 * 1024];
            const ssize_t got = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got && !killed;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                ++moves;
                if (moment.onto && event->len && std::string(event->name) == moment.onto)
                    ++onto;
                if (moves >= moment.moves || (moment.onto && onto >= moment.nth)) {
                    ::kill(child.pid(), SIGKILL);
                    killed = true;
                }
            }
        }
        if (!killed && (fds[1].revents & (POLLIN | POLLHUP)))
            ended = !child.readOutput();
    }
    const int status = child.wait();
    ::close(watch);
    if (!killed) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && child.printed == "done\n")
            << moment.what << ": " << child.printed.toStdString();
    }
    return killed;
}

/// Reads the book as the editor and every command do, and checks that it
/// is the book before the change or after it, every page with its own
/// pictures in all three folders and its text in the book text, and that
/// no file of the change is left.
void expectWholeBook(BookFixture &fixture, bool insert, int at, const char *what)
{
    SCOPED_TRACE(what);
    clsLab book = fixture.makeBook(QStringLiteral("Big"));
    const Status read = book.readLabFile();
    ASSERT_TRUE(read.ok()) << read.message().toStdString();
    const QString folder = book.labPath();

    const int count = book.MaxCount();
    QList<int> origins;
    int newPage = 0;
    QStringList files[3];
    QStringList texts;
    for (int page = 1; page <= count; ++page) {
        book.SlideIndex = std::int16_t(page);
        const QString text = book.CurrentText();
        texts << text;
        if (!text.startsWith(QStringLiteral("text of page "))) {
            EXPECT_EQ(newPage, 0) << "a second new page at " << page;
            newPage = page;
            EXPECT_EQ(book.CurrentPic(), QStringLiteral("[Empty]"));
            continue;
        }
        const int origin = text.mid(13).toInt();
        origins << origin;
        const QString pic = pictureName(page, origin);
        ASSERT_EQ(book.CurrentPic(), pic) << "page " << page;
        for (int f = 0; f < 3; ++f) {
            files[f] << pic;
            ASSERT_EQ(pictureSize(folder + kFolders[f] + pic), QSize(origin, f + 1))
                << "page " << page << " shows another page's picture in "
                << (kFolders[f] + pic).toStdString();
        }
    }

    QList<int> before;
    for (int origin = 1; origin <= kPages; ++origin)
        before << origin;
    QList<int> after = before;
    if (!insert)
        after.removeAt(at - 1);
    const bool changed = count != kPages;
    if (changed) {
        EXPECT_EQ(origins, after);
        EXPECT_EQ(newPage, insert ? at : 0);
    } else {
        EXPECT_EQ(origins, before);
        EXPECT_EQ(newPage, 0);
    }
    // The generated pages go with the change, or stay with the book as it was.
    EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("slide01.htm")), !changed);
    EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("lab01.htm")), !changed);

    for (int f = 0; f < 3; ++f) {
        files[f].sort(Qt::CaseInsensitive);
        EXPECT_EQ(FileSys::fileNames(folder + kFolders[f], {QStringLiteral("pic*")}), files[f])
            << kFolders[f].toStdString();
        // The lock of the killed editor may stay: the next one takes it over.
        QStringList hidden = FileSys::fileNames(folder + kFolders[f], {QStringLiteral(".*")});
        hidden.removeAll(BookLock::fileName());
        EXPECT_EQ(hidden, QStringList()) << kFolders[f].toStdString();
    }
    QString bookText = QString::fromUtf8(test::readFile(folder + QStringLiteral("qframe.txt")));
    bookText.chop(2);
    for (QString &text : texts)
        text.remove(QStringLiteral("[Empty]"));
    EXPECT_EQ(bookText.split(QStringLiteral("\r\n")), texts);
}

const Moment kMoments[] = {
    {"at the first rename", 1, nullptr, 0},
    {"after a few renames", 5, nullptr, 0},
    {"while renaming in the book folder", 150, nullptr, 0},
    {"while renaming in highres", 450, nullptr, 0},
    {"while renaming in thumbnails", 800, nullptr, 0},
    {"once the journal names the book files", INT_MAX, ".qframe.journal", 2},
    {"once the book file is written", INT_MAX, "qframe.xml", 1},
    {"once the book text is written", INT_MAX, "qframe.txt", 1},
    {"never", INT_MAX, nullptr, 0},
};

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
            const bool killed = runAndKill(folder,
                                           {QLatin1String(operation.name), shelf,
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
    makeTemplate(fixture, QStringLiteral("Template"));
    const QString shelf = fixture.shelf().chopped(1);
    const QString folder = fixture.makeBook(QStringLiteral("Big")).labPath();
    copyBook(fixture.makeBook(QStringLiteral("Template")).labPath(), folder);

    // The insertion is cut short with most pictures of the book folder
    // renamed; the first reader, undoing it, is cut short in turn.
    ASSERT_TRUE(runAndKill(
        folder, {QStringLiteral("insert"), shelf, QStringLiteral("Big"), QStringLiteral("4")},
        {"the change", 250, nullptr, 0}));
    ASSERT_TRUE(runAndKill(folder, {QStringLiteral("read"), shelf, QStringLiteral("Big")},
                           {"the repair", 100, nullptr, 0}));
    ASSERT_TRUE(QFileInfo::exists(folder + clsFileMoves::journalName()));
    expectWholeBook(fixture, true, 4, "after the second reader");
}

TEST(PageChangeCrash, AnotherProcessAtWorkInTheBookKeepsItsJournalAndFiles)
{
    BookFixture fixture;
    makeTemplate(fixture, QStringLiteral("Template"));
    const QString shelf = fixture.shelf().chopped(1);
    const QString folder = fixture.makeBook(QStringLiteral("Big")).labPath();
    copyBook(fixture.makeBook(QStringLiteral("Template")).labPath(), folder);
    ASSERT_TRUE(runAndKill(
        folder, {QStringLiteral("delete"), shelf, QStringLiteral("Big"), QStringLiteral("4")},
        {"the change", 300, nullptr, 0}));
    ASSERT_TRUE(QFileInfo::exists(folder + clsFileMoves::journalName()));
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
    EXPECT_TRUE(QFileInfo::exists(folder + clsFileMoves::journalName()));

    // Once it has let go, the next reader settles the change.
    holder.closeInput();
    const int status = holder.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    expectWholeBook(fixture, false, 4, "after the other instance let go");
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral(".qfm-1-qframe.txt.Ab12Cd")));
}

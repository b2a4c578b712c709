// The book lock that keeps a second page editor away from a book, in this
// process and in another one.
#include "core/BookLock.h"
#include "TestSupport.h"
#include "platform/fs/FileSys.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qfm;
using qfm::test::readFile;
using qfm::test::writeFile;

namespace {

// The lock file a program would leave for process `pid` of host `host` (in
// the lock file layout of this system's own locks, with the pid and host
// lines replaced).
QByteArray lockFileOf(const QString &scratch, qint64 pid, const QByteArray &host = {},
                      const QByteArray &hostId = {})
{
    const QString path = scratch + QStringLiteral("/model.lock");
    QLockFile model(path);
    if (!model.tryLock(0))
        return {};
    QList<QByteArray> lines = readFile(path).split('\n');
    model.unlock();
    lines[0] = QByteArray::number(pid);
    if (!host.isEmpty())
        lines[2] = host;
    if (!hostId.isEmpty() && lines.size() > 3)
        lines[3] = hostId;
    return lines.join('\n');
}

} // namespace

TEST(BookLock, OneEditorPerBookUntilItLetsGo)
{
    QTemporaryDir dir;
    const QString book = dir.path() + QStringLiteral("/Intro");
    ASSERT_TRUE(QDir().mkpath(book));
    const QString lockFile = book + QLatin1Char('/') + BookLock::fileName();

    BookLock first, other;
    auto second = std::make_unique<BookLock>();
    ASSERT_TRUE(first.lock(book).ok());
    EXPECT_TRUE(QFile::exists(lockFile));
    const Status refused = second->lock(book);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.message().contains(book)) << refused.message().toStdString();
    EXPECT_TRUE(refused.message().contains(QString::number(QCoreApplication::applicationPid())));
    EXPECT_TRUE(refused.message().contains(QSysInfo::machineHostName()));
    EXPECT_FALSE(second->isLocked());

    // Another book is free.
    const QString otherBook = dir.path() + QStringLiteral("/Other");
    ASSERT_TRUE(QDir().mkpath(otherBook));
    EXPECT_TRUE(other.lock(otherBook).ok());

    first.unlock();
    EXPECT_FALSE(QFile::exists(lockFile));
    EXPECT_TRUE(second->lock(book).ok());
    EXPECT_FALSE(first.lock(book).ok());
    // The lock goes with its owner.
    second.reset();
    EXPECT_FALSE(QFile::exists(lockFile));
    EXPECT_TRUE(first.lock(book).ok());
}

TEST(BookLock, AnotherProcessHoldsTheBookUntilItIsGone)
{
    QTemporaryDir dir;
    const QString book = dir.path() + QStringLiteral("/Intro");
    ASSERT_TRUE(QDir().mkpath(book));
    const QString lockFile = book + QLatin1Char('/') + BookLock::fileName();

    // A second instance of this program: the same executable, another
    // process that holds the book's lock.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    const QByteArray held = lockFileOf(dir.path(), child);
    ASSERT_FALSE(held.isEmpty());
    writeFile(lockFile, held);

    BookLock lock;
    const Status refused = lock.lock(book);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.message().contains(QString::number(child))) << refused.message().toStdString();

    // The other instance ends without letting go (a crash): its lock is
    // taken over.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(lock.lock(book).ok());
    EXPECT_TRUE(readFile(lockFile).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
}

TEST(BookLock, ALockWhoseHolderIsGoneIsTakenOverOneStillHeldIsNot)
{
    QTemporaryDir dir;
    const QString book = dir.path() + QStringLiteral("/Intro");
    ASSERT_TRUE(QDir().mkpath(book));
    const QString lockFile = book + QLatin1Char('/') + BookLock::fileName();
    const QByteArray own = lockFileOf(dir.path(), QCoreApplication::applicationPid());
    ASSERT_FALSE(own.isEmpty());
    QList<QByteArray> otherProgram = own.split('\n');
    otherProgram[1] = "someone-else";
    QList<QByteArray> earlierBoot = own.split('\n');
    earlierBoot[4] = "00000000-0000-0000-0000-000000000000";

    struct Case {
        const char *what;
        QByteArray held;
    };
    // This process runs, so only the file's other lines make these stale;
    // a number no process can have names none that runs.
    const Case cases[] = {
        {"left empty by a power cut", {}},
        {"its process number now runs another program", otherProgram.join('\n')},
        {"made before the machine last started", earlierBoot.join('\n')},
        {"process number 0", lockFileOf(dir.path(), 0)},
        {"process number -1", lockFileOf(dir.path(), -1)},
        {"process number 2^32", lockFileOf(dir.path(), qint64(1) << 32)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(lockFile, c.held);
        BookLock lock;
        EXPECT_TRUE(lock.lock(book).ok());
        EXPECT_TRUE(readFile(lockFile).startsWith(
            QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
    }

    // A holder keeps its file locked while it lives: even an empty file
    // then stands, until the holder has gone.
    writeFile(lockFile, {});
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = open(QFile::encodeName(lockFile).constData(), O_RDONLY);
        const char done = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &done, 1);
        pause();
        _exit(0);
    }
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    ASSERT_EQ(done, 'y');
    BookLock lock;
    EXPECT_FALSE(lock.lock(book).ok());
    EXPECT_FALSE(BookLock::checkNoEditor(book).ok());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(lock.lock(book).ok());
    close(ready[0]);
    close(ready[1]);
}

TEST(BookLock, LockOfAnotherHostIsNeverTakenOver)
{
    QTemporaryDir dir;
    const QString book = dir.path() + QStringLiteral("/Intro");
    ASSERT_TRUE(QDir().mkpath(book));
    const QString lockFile = book + QLatin1Char('/') + BookLock::fileName();
    // Whether that process runs cannot be seen from here, whatever its
    // number.
    for (const qint64 pid : {qint64(4000000), qint64(0), qint64(-1), qint64(1) << 32}) {
        SCOPED_TRACE(pid);
        writeFile(lockFile, lockFileOf(dir.path(), pid, "elsewhere", "0123456789abcdef"));
        BookLock lock;
        const Status refused = lock.lock(book);
        ASSERT_FALSE(refused.ok());
        EXPECT_TRUE(refused.message().contains(QStringLiteral("elsewhere"))) << refused.message().toStdString();
        EXPECT_TRUE(refused.message().contains(lockFile));
        EXPECT_TRUE(QFile::exists(lockFile));
    }
}

TEST(BookLock, FolderCommandsSeeEveryEditorBelowTheFolder)
{
    QTemporaryDir dir;
    const QString category = dir.path() + QStringLiteral("/Tools/Office");
    const QString held = category + QStringLiteral("/Books/Tour");
    const QString free = category + QStringLiteral("/Books/Walk");
    const QString other = dir.path() + QStringLiteral("/Garden/Plants/Books/Trees");
    for (const QString &book : {held, free, other})
        ASSERT_TRUE(QDir().mkpath(book));

    // Nobody edits: every folder is free, and checking leaves no lock file.
    EXPECT_TRUE(BookLock::checkNoEditor(dir.path()).ok());
    EXPECT_FALSE(QFile::exists(held + QLatin1Char('/') + BookLock::fileName()));

    // An editor of this instance holds "Tour": the book, and every folder
    // that holds it, is refused with the lock's message; the rest is free.
    {
        BookLock editor;
        ASSERT_TRUE(editor.lock(held).ok());
        for (const QString &folder : {held, category, dir.path()}) {
            const Status refused = BookLock::checkNoEditor(folder);
            EXPECT_FALSE(refused.ok()) << folder.toStdString();
            EXPECT_TRUE(refused.message().contains(QStringLiteral("already open in an editor")));
            EXPECT_TRUE(refused.message().contains(QString::number(QCoreApplication::applicationPid())));
        }
        EXPECT_TRUE(BookLock::checkNoEditor(free).ok());
        EXPECT_TRUE(BookLock::checkNoEditor(dir.path() + QStringLiteral("/Garden")).ok());
        // The check takes nothing away from the editor.
        EXPECT_TRUE(editor.isLocked());
        EXPECT_FALSE(BookLock().lock(held).ok());

        // A link to the held book is a link: what is done to it does not
        // reach the book.
        const QString linkFolder = dir.path() + QStringLiteral("/Links");
        ASSERT_TRUE(QDir().mkpath(linkFolder));
        ASSERT_TRUE(QFile::link(held, linkFolder + QStringLiteral("/Tour")));
        EXPECT_TRUE(BookLock::checkNoEditor(linkFolder).ok());
    }
    EXPECT_TRUE(BookLock::checkNoEditor(dir.path() + QStringLiteral("/Tools")).ok());

    // Another instance holds "Trees"; once it has gone without letting go,
    // its lock is cleared.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    const QString lockFile = other + QLatin1Char('/') + BookLock::fileName();
    writeFile(lockFile, lockFileOf(dir.path(), child));
    const Status refused = BookLock::checkNoEditor(dir.path() + QStringLiteral("/Garden"));
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.message().contains(QString::number(child))) << refused.message().toStdString();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(BookLock::checkNoEditor(dir.path() + QStringLiteral("/Garden")).ok());
    EXPECT_FALSE(QFile::exists(lockFile));
}

TEST(BookLock, ALinkedBookFolderIsTheBookItLeadsTo)
{
    // The shelf takes a book folder that is a link within it for the book
    // it leads to; so does the check, whichever way the editor opened it.
    QTemporaryDir dir;
    const QString shelf = dir.path() + QStringLiteral("/Shelf");
    const QString books = shelf + QStringLiteral("/Tools/Office/Books");
    const QString real = books + QStringLiteral("/Tour");
    const QString alias = books + QStringLiteral("/Tour again");
    const QString freeBook = books + QStringLiteral("/Walk");
    const QString freeAlias = books + QStringLiteral("/Walk again");
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QDir().mkpath(freeBook));
    ASSERT_TRUE(QFile::link(real, alias));
    ASSERT_TRUE(QFile::link(freeBook, freeAlias));

    struct Case {
        const char *what;
        QString lockedAs; // the folder the editor opened
        QString checked;
        bool free;
    };
    const Case cases[] = {
        {"the link, its book held", real, alias, false},
        {"the book, held through the link", alias, real, false},
        {"the link, held through itself", alias, alias, false},
        {"a link to a free book", real, freeAlias, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(FileSys::bookFolderInShelf(c.checked, shelf).ok());
        BookLock editor;
        ASSERT_TRUE(editor.lock(c.lockedAs).ok());
        const Status checked = BookLock::checkNoEditor(c.checked);
        EXPECT_EQ(checked.ok(), c.free) << checked.message().toStdString();
        if (!c.free) {
            EXPECT_TRUE(checked.message().contains(QStringLiteral("already open in an editor")));
        }
    }
    // Once the editor has gone, the link is free.
    EXPECT_TRUE(BookLock::checkNoEditor(alias).ok());
}

TEST(BookLock, TheLockGoesWithItsOwnerWhenHandedOn)
{
    QTemporaryDir dir;
    const QString book = dir.path() + QStringLiteral("/Intro");
    ASSERT_TRUE(QDir().mkpath(book));
    const QString lockFile = book + QLatin1Char('/') + BookLock::fileName();

    auto command = std::make_unique<BookLock>();
    ASSERT_TRUE(command->lock(book).ok());
    auto editor = std::make_unique<BookLock>(std::move(*command));
    // The one who handed it on no longer holds it, nor lets it go.
    command.reset();
    EXPECT_TRUE(QFile::exists(lockFile));
    EXPECT_TRUE(editor->holds(book));
    EXPECT_TRUE(editor->holds(book + QStringLiteral("/")));
    EXPECT_FALSE(editor->holds(dir.path()));
    EXPECT_FALSE(BookLock().lock(book).ok());
    editor.reset();
    EXPECT_FALSE(QFile::exists(lockFile));
}

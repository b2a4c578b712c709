/*
 * Helpers shared by the tests: running xdotool, serving events until a condition holds, recording
 * the messages and answers of the code under test, and taking snapshots of files and their times.
 * ScopedHome and FileSizeLimit change process-wide state, which their destructors put back.
 * residentRiseMb measures memory through the status file readers of ProcessStatus.h.
 */
#include "TestSupport.h"
#include "ProcessStatus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace qfm::test {

bool xdotool(const QStringList &arguments)
{
    return xdotoolOutput(arguments).has_value();
}

std::optional<QString> xdotoolOutput(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // A timeout after 30 s, a crash or a non-zero exit code all give nullopt, and so false from
    // xdotool.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    // Between events the thread sleeps; this wakes it now and then, for
    // what changes without an event reaching it (a file another process
    // writes, a flag of another thread) and for the deadline.
    QTimer wake;
    wake.start(10);
    while (!deadline.hasExpired()) {
        if (done())
            return true;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Asked once more after the deadline, so a condition that came true during the last wait still
    // counts.
    return done();
}

QStringList RecordingReporter::texts() const
{
    QStringList out;
    for (const auto &m : messages)
        out << m.text;
    return out;
}

bool RecordingReporter::contains(const QString &fragment) const
{
    for (const auto &m : messages)
        if (m.text.contains(fragment))
            return true;
    return false;
}

// Questions are also recorded, as Information messages. With answers {false}, the first question
// gets false and every later one gets defaultAnswer.
bool RecordingReporter::answer(const QString &text, const QString &title)
{
    messages.append({text, Kind::Information, title});
    if (answers.isEmpty())
        return defaultAnswer;
    return answers.takeFirst();
}

ScopedHome::ScopedHome(const QString &home)
{
    const QList<QPair<QByteArray, QString>> variables = {
        {"HOME", home},
        {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
        {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
    };
    for (const auto &[name, value] : variables) {
        // Kept apart from the value because qgetenv gives an empty value both for an unset
        // variable and for one set to empty; the destructor unsets the first kind and restores the
        // second.
        m_wasSet.append(qEnvironmentVariableIsSet(name.constData()));
        m_saved.append({name, qgetenv(name.constData())});
        qputenv(name.constData(), value.toUtf8());
    }
}

ScopedHome::~ScopedHome()
{
    for (qsizetype i = 0; i < m_saved.size(); ++i) {
        if (m_wasSet.at(i))
            qputenv(m_saved.at(i).first.constData(), m_saved.at(i).second);
        else
            qunsetenv(m_saved.at(i).first.constData());
    }
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limited = m_old;
    limited.rlim_cur = bytes;
    // setrlimit fails when bytes exceed the hard limit for an unprivileged process; active() is
    // then false and the old limit stays.
    m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failing ASSERT returns only from writeFile; the calling test goes on but is marked failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QMap<QString, QByteArray> filesBelow(const QString &folder, Links links)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // Keys use '/', as "sub/page.html". With Followed, a link reads as its target's bytes, and
        // a broken one as empty.
        files.insert(QDir(folder).relativeFilePath(path),
                     links == Links::AsLinks && info.isSymLink()
                         ? "-> " + info.symLinkTarget().toUtf8()
                         : readFile(path));
    }
    return files;
}

QMap<QString, QPair<QByteArray, QDateTime>> filesAndTimesBelow(const QString &folder)
{
    QMap<QString, QPair<QByteArray, QDateTime>> files;
    const QMap<QString, QByteArray> bytes = filesBelow(folder);
    for (auto it = bytes.constBegin(); it != bytes.constEnd(); ++it)
        files.insert(it.key(), {it.value(), QFileInfo(QDir(folder).filePath(it.key())).lastModified()});
    return files;
}

void dateFilesBack(const QString &folder)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const std::filesystem::path path = it.next().toStdString();
        // A file changed at 12:00:05 becomes 12:00:05 the day before, so writing it again within
        // that second still changes its time.
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) -
                                                   std::chrono::hours(24));
    }
}

QString testDataPath(const QString &relative)
{
    return QStringLiteral(QFM_TEST_DATA_DIR "/") + relative;
}

qint64 endedProcessId()
{
    const pid_t child = ::fork();
    // _exit skips the exit handlers and output buffers that the child shares with the test
    // process.
    if (child == 0)
        ::_exit(0);
    EXPECT_GT(child, 0) << "no child process could be started";
    int status = 0;
    // waitpid is retried when a signal interrupts it, so the child is reaped. If fork fails, -1
    // skips the loop and is returned.
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child;
}

qint64 residentRiseMb(const std::function<void()> &work)
{
    resetPeakMemory();
    const qint64 before = processStatusKb("VmRSS:") >> 10;
    work();
    // Shifting by 10 turns kB into whole MB, rounding down each figure on its own. For example,
    // 2047 kB before and 2048 kB at the peak gives 1. If the reset is refused, VmHWM can hold an
    // older, higher peak.
    return (processStatusKb("VmHWM:") >> 10) - before;
}

} // namespace qfm::test

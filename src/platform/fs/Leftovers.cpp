#include "platform/fs/Leftovers.h"

#include "platform/fs/FileSys.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace qfm::FileSys {

namespace {

/// The names under which this program's writers keep a file of their own
/// on its way into place (`PendingFile`: the target's name and the six
/// letters or digits of `mkostemp`) or out of it (`parkedName`: a count
/// from 1 and the file's name). Both carry the process as `getpid` writes
/// it, so that what a process left when it ended can be told from what
/// another one is still at work on.
const QRegularExpression &temporaryPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\.qfm-([1-9]\d{0,9})-.+\.[A-Za-z0-9]{6}$)"));
    return pattern;
}

const QRegularExpression &parkedPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\.qfm-removed-([1-9]\d{0,9})-[1-9]\d*-.+$)"));
    return pattern;
}

/// The process named in `name` when it is a file name the program's
/// writers make, whether a process can have that number or not
/// (`processEnded` judges it); 0 when it is none.
qint64 writerProcessOf(const QString &name)
{
    for (const QRegularExpression *pattern : {&temporaryPattern(), &parkedPattern()}) {
        const QRegularExpressionMatch match = pattern->match(name);
        if (match.hasMatch())
            return match.captured(1).toLongLong();
    }
    return 0;
}

/// Whether `name` is a file name the program's writers make and the
/// process named in it has ended.
bool isLeftoverName(const QString &name)
{
    const qint64 pid = writerProcessOf(name);
    return pid != 0 && processEnded(pid);
}

/// Whether the folder holds an entry whose name begins with `prefix`;
/// true when it cannot be listed, so that the caller looks closer.
bool holdsNameStarting(const QByteArray &folder, const char *prefix)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return true;
    const std::size_t length = std::strlen(prefix);
    bool found = false;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix, length) == 0) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

QString temporaryPrefix()
{
    return QStringLiteral(".qfm-%1-").arg(::getpid());
}

QString parkedName(const QString &name, int n)
{
    return QStringLiteral(".qfm-removed-%1-%2-").arg(::getpid()).arg(n) + name;
}

bool isParkedName(const QString &name)
{
    return parkedPattern().match(name).hasMatch();
}

bool isWriterName(const QString &name)
{
    return writerProcessOf(name) != 0;
}

QStringList leftoverNames(const QString &folder)
{
    // Asked for every book folder a run reads or writes, and almost always
    // there is nothing: one plain pass over the names settles that.
    if (!holdsNameStarting(QFile::encodeName(folder), ".qfm-"))
        return {};
    QStringList names = QDir(folder).entryList(
        {QStringLiteral(".qfm-*")}, QDir::Files | QDir::System | QDir::Hidden, QDir::NoSort);
    names.removeIf([](const QString &name) { return !isLeftoverName(name); });
    sortNames(names);
    return names;
}

bool processEnded(qint64 pid)
{
    // The one rule for a number no process can have (read from a file from
    // anywhere): it names none that runs. Handed to the system, it would
    // ask about every process (-1), this one's group (0) or, cut to a
    // process number, another process.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return true;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

void removeLeftovers(const QString &folder)
{
    for (const QString &name : leftoverNames(folder))
        QFile::remove(join(folder, name));
}

} // namespace qfm::FileSys

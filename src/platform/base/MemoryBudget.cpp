#include "platform/base/MemoryBudget.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace qfm {

namespace {

/// A small file of the kernel's whole (they say their size as 0 or 4096,
/// so it is read to its end); empty when it cannot be read.
QByteArray kernelFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024);
}

/// A count of bytes as a control group file writes it; 0 for "max", for
/// anything else that is no number, and for a limit past any machine
/// (version 1 writes its "no limit" as a number near 2^63).
qint64 groupBytes(const QByteArray &text)
{
    bool ok = false;
    const qulonglong value = text.trimmed().toULongLong(&ok);
    if (!ok || value == 0 || value >= (qulonglong(1) << 60))
        return 0;
    return qint64(value);
}

/// The least limit in `file` of the group at `path` below `mount` and of
/// every group above it up to the mount: a group's limit holds for all
/// the groups within it. A path that is not there (a container shows its
/// own group as its mount) is looked for from its nearest group that is.
qint64 leastLimit(const QString &mount, const QString &path, const QString &file)
{
    qint64 least = 0;
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (;;) {
        const QString folder =
            parts.isEmpty() ? mount : mount + QLatin1Char('/') + parts.join(QLatin1Char('/'));
        if (const qint64 limit = groupBytes(kernelFile(folder + QLatin1Char('/') + file));
            limit > 0)
            least = least > 0 ? std::min(least, limit) : limit;
        if (parts.isEmpty())
            return least;
        parts.removeLast();
    }
}

} // namespace

qint64 MemoryBudget::totalFor(const MachineMemory &memory)
{
    qint64 has = memory.installed;
    if (memory.groupLimit > 0)
        has = has > 0 ? std::min(has, memory.groupLimit) : memory.groupLimit;
    if (has <= 0)
        return kProcessTotal;
    return std::min(kProcessTotal, has / 2);
}

MemoryBudget::MachineMemory MemoryBudget::readMachineMemory(const QString &root)
{
    const QString base = root.endsWith(QLatin1Char('/')) ? root.chopped(1) : root;
    MachineMemory memory;
    for (const QByteArray &line : kernelFile(base + QStringLiteral("/proc/meminfo")).split('\n')) {
        if (!line.startsWith("MemTotal:"))
            continue;
        // "MemTotal:       24682156 kB"
        const QList<QByteArray> words = line.mid(9).simplified().split(' ');
        bool ok = false;
        const qint64 kilobytes = words.value(0).toLongLong(&ok);
        if (ok && kilobytes > 0 && words.value(1) == "kB")
            memory.installed = kilobytes * 1024;
    }
    const QString groups = base + QStringLiteral("/sys/fs/cgroup");
    qint64 least = 0;
    const auto take = [&least](qint64 limit) {
        if (limit > 0)
            least = least > 0 ? std::min(least, limit) : limit;
    };
    // "0::/path" for version 2; "4:memory:/path" for version 1's memory
    // controller, whose groups are mounted in a folder of their own.
    for (const QByteArray &line :
         kernelFile(base + QStringLiteral("/proc/self/cgroup")).split('\n')) {
        const qsizetype first = line.indexOf(':');
        const qsizetype second = first < 0 ? -1 : line.indexOf(':', first + 1);
        if (second < 0)
            continue;
        const QString path = QString::fromUtf8(line.mid(second + 1));
        const QList<QByteArray> controllers = line.mid(first + 1, second - first - 1).split(',');
        if (line.left(first) == "0" && controllers == QList<QByteArray>{QByteArray()})
            take(leastLimit(groups, path, QStringLiteral("memory.max")));
        else if (controllers.contains("memory"))
            take(leastLimit(groups + QStringLiteral("/memory"), path,
                            QStringLiteral("memory.limit_in_bytes")));
    }
    memory.groupLimit = least;
    return memory;
}

MemoryBudget &MemoryBudget::process()
{
    static MemoryBudget budget(totalFor(readMachineMemory()));
    return budget;
}

} // namespace qfm

#include "book/clsFileMoves.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace qfm {

namespace {

bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString parkingName(const QString &path)
{
    const QFileInfo info(path);
    const QString stem = QStringLiteral(".qfm-removed-%1-").arg(QCoreApplication::applicationPid());
    for (int n = 1;; ++n) {
        const QString candidate = info.path() + QLatin1Char('/') + stem + QString::number(n) +
                                  QLatin1Char('-') + info.fileName();
        if (!entryExists(candidate))
            return candidate;
    }
}

Status rename(const QString &from, const QString &to)
{
    if (entryExists(to))
        return Status::failure(
            QStringLiteral("%1 cannot be renamed to %2: that name is taken.").arg(from, to));
    QFile file(from);
    if (!file.rename(to))
        return Status::failure(
            QStringLiteral("%1 cannot be renamed to %2: %3").arg(from, to, file.errorString()));
    return Status::success();
}

} // namespace

clsFileMoves::~clsFileMoves()
{
    rollback();
}

Status clsFileMoves::move(const QString &from, const QString &to)
{
    Status status = rename(from, to);
    if (status)
        m_steps.append({from, to, false});
    return status;
}

Status clsFileMoves::remove(const QString &path)
{
    const QString parked = parkingName(path);
    Status status = rename(path, parked);
    if (status)
        m_steps.append({path, parked, true});
    return status;
}

Status clsFileMoves::commit()
{
    QStringList failed;
    for (const Step &step : std::as_const(m_steps)) {
        if (step.parked && !QFile::remove(step.to))
            failed << step.to;
    }
    m_steps.clear();
    if (!failed.isEmpty())
        return Status::failure(QStringLiteral("These removed files could not be deleted: %1")
                                   .arg(failed.join(QStringLiteral(", "))));
    return Status::success();
}

Status clsFileMoves::rollback()
{
    QStringList failed;
    while (!m_steps.isEmpty()) {
        const Step step = m_steps.takeLast();
        if (!rename(step.to, step.from))
            failed << QStringLiteral("%1 (left as %2)").arg(step.from, step.to);
    }
    if (!failed.isEmpty())
        return Status::failure(QStringLiteral("These files could not be put back: %1")
                                   .arg(failed.join(QStringLiteral(", "))));
    return Status::success();
}

} // namespace qfm

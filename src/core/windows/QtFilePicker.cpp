/*
 * Opens one file through the platform file dialog, with the filters joined by ";;".
 */
#include "core/windows/QtFilePicker.h"

#include <QFileDialog>

namespace qfm {

QString QtFilePicker::openFile(const QString &title, const QStringList &filters)
{
    return QFileDialog::getOpenFileName(m_owner, title, QString(), filters.join(QStringLiteral(";;")));
}

} // namespace qfm

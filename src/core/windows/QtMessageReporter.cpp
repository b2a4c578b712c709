#include "core/windows/QtMessageReporter.h"

#include <QMessageBox>

namespace qfm {

namespace {
QMessageBox::Icon iconFor(MessageReporter::Kind kind)
{
    switch (kind) {
    case MessageReporter::Kind::Information:
        return QMessageBox::Information;
    case MessageReporter::Kind::Warning:
        return QMessageBox::Warning;
    case MessageReporter::Kind::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void QtMessageReporter::show(const QString &text, Kind kind)
{
    QMessageBox box(iconFor(kind), m_title, text, QMessageBox::Ok, m_parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtMessageReporter::askOkCancel(const QString &text)
{
    QMessageBox box(QMessageBox::Question, m_title, text, QMessageBox::Ok | QMessageBox::Cancel,
                    m_parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Ok;
}

bool QtMessageReporter::askYesNo(const QString &text)
{
    QMessageBox box(QMessageBox::Question, m_title, text, QMessageBox::Yes | QMessageBox::No,
                    m_parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

} // namespace qfm

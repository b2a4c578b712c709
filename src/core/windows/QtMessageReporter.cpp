#include "core/windows/QtMessageReporter.h"

#include <QApplication>
#include <QTimer>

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

void QtMessageReporter::setOwnerWindow(QObject *window)
{
    m_owner = qobject_cast<QWidget *>(window);
}

QWidget *QtMessageReporter::parentForBox() const
{
    // A box behind the window the author looks at is never seen: the page
    // editor may stay above all other windows while the main window is
    // hidden.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (m_owner && m_owner->isVisible())
        return m_owner;
    return m_parent;
}

int QtMessageReporter::run(QMessageBox::Icon icon, const QString &text,
                           QMessageBox::StandardButtons buttons, const QString &title)
{
    QWidget *parent = parentForBox();
    QMessageBox box(icon, title.isEmpty() ? m_title : title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    // Every box stays on top: an editor that stays above all windows may
    // stand over it, its own or another instance's (whose refusal the box
    // tells), and a box that is not on top is cut off there.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The box takes the focus once it shows, wherever the focus was.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    const BoxUp up(*this);
    return box.exec();
}

void QtMessageReporter::show(const QString &text, Kind kind)
{
    run(iconFor(kind), text, QMessageBox::Ok);
}

bool QtMessageReporter::askOkCancel(const QString &text)
{
    return run(QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void QtMessageReporter::showTitled(const QString &title, const QString &text, Kind kind)
{
    run(iconFor(kind), text, QMessageBox::Ok, title);
}

bool QtMessageReporter::askOkCancelTitled(const QString &title, const QString &text)
{
    return run(QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel, title) ==
           QMessageBox::Ok;
}

bool QtMessageReporter::askYesNo(const QString &text)
{
    return run(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace qfm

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
    // Above a window that stays on top, or a dialog of one, only a box that
    // stays on top too is seen.
    for (QWidget *window = parent ? parent->window() : nullptr; window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
            break;
        }
    }
    // The box takes the focus once it shows, wherever the focus was.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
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

#pragma once

#include "core/MessageReporter.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace qfm {

/// Shows messages in message boxes, as plain text, titled with the product
/// name unless a message has a title of its own. A box stands above the
/// window in front: a modal dialog, else the owner window while it is
/// shown, else the main window; it stays on top of all windows (a page
/// editor, this instance's or another's, may stay on top), and takes the
/// focus. Its watcher hears of each box from before its event loop runs
/// until it has been answered.
class QtMessageReporter : public MessageReporter {
public:
    explicit QtMessageReporter(QString title) : m_title(std::move(title)) {}

    void setParentWindow(QWidget *parent) { m_parent = parent; }

    void show(const QString &text, Kind kind) override;
    bool askOkCancel(const QString &text) override;
    bool askYesNo(const QString &text) override;
    void showTitled(const QString &title, const QString &text, Kind kind) override;
    bool askOkCancelTitled(const QString &title, const QString &text) override;
    void setOwnerWindow(QObject *window) override;

private:
    QWidget *parentForBox() const;
    /// An empty `title` stands for the product name.
    int run(QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons,
            const QString &title = QString());

    QString m_title;
    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_owner;
};

} // namespace qfm

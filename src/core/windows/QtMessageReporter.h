#pragma once

#include "core/MessageReporter.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace qfm {

/// Shows messages in message boxes, as plain text, titled with the product
/// name.
class QtMessageReporter : public MessageReporter {
public:
    explicit QtMessageReporter(QString title) : m_title(std::move(title)) {}

    void setParentWindow(QWidget *parent) { m_parent = parent; }

    void show(const QString &text, Kind kind) override;
    bool askOkCancel(const QString &text) override;
    bool askYesNo(const QString &text) override;

private:
    QString m_title;
    QPointer<QWidget> m_parent;
};

} // namespace qfm

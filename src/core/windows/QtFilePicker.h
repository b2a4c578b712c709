#pragma once

#include "core/IFilePicker.h"

#include <QPointer>
#include <QWidget>

namespace qfm {

/// Shows the file dialog, owned by the window it is given.
class QtFilePicker : public IFilePicker {
public:
    explicit QtFilePicker(QWidget *owner = nullptr) : m_owner(owner) {}

    QString openFile(const QString &title, const QStringList &filters) override;

private:
    QPointer<QWidget> m_owner;
};

} // namespace qfm

#pragma once

#include "core/AppState.h"

#include <QDialog>
#include <QList>

class QLabel;
class QListWidget;
class QPushButton;

namespace qfm {

/// A list from which the user picks one or more bookshelves. Loading it
/// clears the cancel flag; Cancel sets it.
class frmBookshelfList : public QDialog {
    Q_OBJECT
public:
    frmBookshelfList(AppState &app, const QStringList &entries, QWidget *parent = nullptr);

    /// The rows selected, in list order.
    QList<int> selectedRows() const;

private:
    AppState &m_app;
    QListWidget *List1 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

} // namespace qfm

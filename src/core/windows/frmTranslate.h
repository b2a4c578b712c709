#pragma once

#include "core/AppState.h"

#include <QDialog>
#include <QPushButton>
#include <QTableWidget>

namespace qfm {

/// Lists the page texts of a book (every `text` element of its
/// "qframe.xml", in document order) in a grid for translation. It writes
/// nothing back.
class frmTranslate : public QDialog {
    Q_OBJECT
public:
    /// `bookFolder` holds the book's "qframe.xml".
    frmTranslate(AppState &app, const QString &bookFolder, QWidget *parent = nullptr);

    /// A cell's index: row times the column count plus the column.
    int Fgi(int row, int column) const { return row * fg2->columnCount() + column; }

private:
    QTableWidget *fg2 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *btnOK = nullptr;
};

} // namespace qfm

#pragma once

#include "core/AppState.h"
#include "mainwin/WebBookshelfList.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace qfm {

/// The web-bookshelves dialog: a two-column grid (title, address) of the web
/// shelves in the configuration file, edited in place. OK, when something
/// changed, rebuilds the bookshelves list with the web shelves first and
/// saves it; a list that cannot be built (a duplicate title, a row without
/// title or address) is refused and the old list stays.
class frmWebBookshelves : public QDialog {
    Q_OBJECT
public:
    explicit frmWebBookshelves(AppState &app, QWidget *parent = nullptr);

    /// The grid's rows as they stand.
    QList<WebShelfRow> rows() const;
    /// Whether a cell was edited or a row deleted.
    bool changed() const { return m_changed; }

    // The buttons' work; public for tests.
    void addRow();
    void deleteRow();
    void okClicked();

private:
    void setRow(int row, const WebShelfRow &shelf);

    AppState &m_app;
    bool m_changed = false;
    bool m_filling = false;
    QTableWidget *fg2 = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnDel = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

} // namespace qfm

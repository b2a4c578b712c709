#pragma once

#include "core/AppState.h"
#include "publish/BookOptionsFile.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qfm {

/// The book options dialog: the book's copyright text (`bookCopyright` of
/// its book file). Works on the book file alone; OK writes it back only when
/// it was read, and otherwise says that nothing was stored.
class frmQframeOptions : public QDialog {
    Q_OBJECT
public:
    frmQframeOptions(AppState &app, const QString &bookFolder, const QString &shelfFolder,
                     QWidget *parent = nullptr);

    const QString bookFolder;
    const QString shelfFolder; ///< handed over by the opener; not used

    /// The OK button's work; public for tests.
    void okClicked();

private:
    AppState &m_app;
    BookOptionsFile m_book;
    Status m_loadStatus;
    QLineEdit *txtCopyright = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

} // namespace qfm

#pragma once

#include "core/AppState.h"
#include "publish/BookOptionsFile.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace qfm {

/// A book's sound file and seconds per page (`soundFile`, `slideSeconds` of
/// its book file). No command opens it.
class frmBookOptions : public QDialog {
    Q_OBJECT
public:
    frmBookOptions(AppState &app, const QString &bookFolder, QWidget *parent = nullptr);

    /// The OK button's work: writes both fields back when the book file was
    /// read.
    void okClicked();

private:
    AppState &m_app;
    BookOptionsFile m_book;
    QLineEdit *txtSoundFile = nullptr;
    QLineEdit *txtSlideSeconds = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

} // namespace qfm

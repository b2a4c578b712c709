#pragma once

#include "editor/BookDialogParts.h"
#include "editor/BookProperties.h"
#include "editor/frmNewLab.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qfm {

struct AppState;
class clsLab;

/// The book-properties dialog: an existing book's description, keywords,
/// author, e-mail and copyright, and the capture resolution for the page
/// editor that its OK opens. The reading and writing are in
/// `BookProperties`.
class frmEdit : public QDialog {
    Q_OBJECT
public:
    using Resolution = frmNewLab::Resolution;
    /// Opens the page editor on the book; false keeps the dialog open (the
    /// capture resolution was refused).
    using Opener = std::function<bool(Resolution)>;

    /// Reads the book in `bookFolder` into `book` and the fields.
    frmEdit(AppState &app, clsLab &book, const QString &bookFolder, Opener opener, QWidget *parent = nullptr);

    /// The fields as they stand.
    BookPropertiesFields fields() const;

    /// OK (the button, and Enter in the keywords box); it runs once.
    void okClicked();

private:
    AppState &m_app;
    BookProperties m_properties;
    Opener m_opener;
    QLabel *lblTitle = nullptr;
    QPlainTextEdit *txtDescription = nullptr;
    QLineEdit *txtKeywords = nullptr;
    QLineEdit *txtAuthor = nullptr;
    QLineEdit *txtAuthorEmail = nullptr;
    QComboBox *cboCopyright = nullptr;
    QLineEdit *txtOwner = nullptr;
    QLineEdit *txtYear = nullptr;
    QCheckBox *chkIndCopy = nullptr;
    BookDialogParts::Resolutions m_resolutions;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
};

} // namespace qfm

#pragma once

#include "editor/BookDialogParts.h"
#include "editor/NewBook.h"
#include "editor/NewBookChoices.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qfm {

struct AppState;
class clsLab;

/// The new-book dialog: the shelf, the book's type, category and name (its
/// three folder levels below the shelf), author, description, keywords,
/// copyright and the capture resolution. OK checks the fields, creates the
/// book's folders, fills the book and hands it to the opener, which opens
/// the page editor; no book file is written here.
class frmNewLab : public QDialog {
    Q_OBJECT
public:
    using Resolution = CaptureResolution;
    /// Opens the page editor on the new book; false keeps the dialog open
    /// (the capture resolution was refused).
    using Opener = std::function<bool(Resolution)>;

    /// `tree` is the bookshelf tree with the node selected when the command
    /// ran; `book` is the new book (format "Book").
    frmNewLab(AppState &app, clsLab &book, NewBookTree tree, Opener opener, QWidget *parent = nullptr);

    /// The fields as they stand.
    NewBookFields fields() const;

    /// The OK button's work (also reached by the button); it runs once.
    void okClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void shelfChosen();
    void typeChanged();
    void typePicked();

    AppState &m_app;
    clsLab &m_book;
    NewBookChoices m_choices;
    Opener m_opener;
    /// What each key held down typed, by its key code on the keyboard.
    QHash<quint32, QString> m_typedByKey;
    QComboBox *cboBookshelf = nullptr;
    QComboBox *cboType = nullptr;
    QComboBox *cboCategory = nullptr;
    QLineEdit *Text1 = nullptr;
    QLineEdit *Text5 = nullptr;
    QPlainTextEdit *Text4 = nullptr;
    QLineEdit *Text2 = nullptr;
    QLineEdit *Text3 = nullptr;
    QComboBox *cboCopyright = nullptr;
    QLineEdit *txtOwner = nullptr;
    QLineEdit *txtYear = nullptr;
    BookDialogParts::Resolutions m_resolutions;
    QCheckBox *chkIndCopy = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

} // namespace qfm

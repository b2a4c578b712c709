#pragma once

#include "editor/NewBook.h"

class QCheckBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace qfm {

/// What the new-book and the book-properties dialogs build alike: named
/// line edits, rows labelled with a text id (translated with the form), the
/// capture-resolution options and the bottom row of the copy box and the
/// buttons.
class BookDialogParts {
public:
    /// The three capture-resolution options, "no change" chosen at first.
    struct Resolutions {
        QRadioButton *opt640 = nullptr;
        QRadioButton *opt800 = nullptr;
        QRadioButton *optNoChange = nullptr;

        CaptureResolution chosen() const;
    };

    static QLineEdit *lineEdit(QWidget *parent, const char *name);
    /// The book's description: a few lines of text, which Tab leaves for
    /// the next field.
    static QPlainTextEdit *descriptionBox(QWidget *parent, const char *name);
    static void addRow(QFormLayout *form, QWidget *dialog, const char *id, QWidget *field);
    /// Made in `box`, one below the other.
    static Resolutions resolutions(QGroupBox *box);
    static QHBoxLayout *buttonRow(QCheckBox *copy, QPushButton *ok, QPushButton *cancel);
    /// A dialog's OK runs once: false when it is already running or has
    /// succeeded (the button is disabled meanwhile, so a second click or
    /// Enter does nothing); a refused OK gives the button back.
    static bool takeOk(QPushButton *ok);
};

} // namespace qfm

/*
 * Builds the widgets the book dialogs share. Each helper creates a widget or layout with the given
 * parent and object name and returns it, leaving placement to the caller. The resolution helper
 * puts three radio buttons into a vertical layout on a group box, with no-change checked, and
 * chosen maps the checked button back to a CaptureResolution. takeOk uses the OK button's enabled
 * state as a one-shot guard.
 */
#include "editor/BookDialogParts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qfm {

namespace {

QRadioButton *option(QWidget *parent, const char *name, const char *caption)
{
    auto *button = new QRadioButton(QLatin1String(caption), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

CaptureResolution BookDialogParts::Resolutions::chosen() const
{
    // 640 is tested first, then 800; anything else, including no checked button, counts as
    // NoChange.
    return opt640->isChecked()   ? CaptureResolution::R640
           : opt800->isChecked() ? CaptureResolution::R800
                                 : CaptureResolution::NoChange;
}

QLineEdit *BookDialogParts::lineEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QPlainTextEdit *BookDialogParts::descriptionBox(QWidget *parent, const char *name)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFixedHeight(57);
    // Tab goes on to the next field, as in every other box of the dialog.
    edit->setTabChangesFocus(true);
    return edit;
}

void BookDialogParts::addRow(QFormLayout *form, QWidget *dialog, const char *id, QWidget *field)
{
    auto *label = new QLabel(QLatin1String(id), dialog);
    // The buddy lets the label's mnemonic move the focus to the field; the label's text is the id
    // itself.
    label->setBuddy(field);
    form->addRow(label, field);
}

BookDialogParts::Resolutions BookDialogParts::resolutions(QGroupBox *box)
{
    Resolutions made;
    made.opt640 = option(box, "opt640", "640");
    made.opt800 = option(box, "opt800", "800");
    made.optNoChange = option(box, "optNoChange", "nchg");
    made.optNoChange->setChecked(true);
    // Passing `box` installs the layout on the group box; the buttons already have the box as
    // their parent.
    auto *column = new QVBoxLayout(box);
    for (QRadioButton *choice : {made.opt640, made.opt800, made.optNoChange})
        column->addWidget(choice);
    return made;
}

QHBoxLayout *BookDialogParts::buttonRow(QCheckBox *copy, QPushButton *ok, QPushButton *cancel)
{
    // Made without a parent: the caller adds it to a layout, which then owns it.
    auto *row = new QHBoxLayout;
    row->addWidget(copy);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

bool BookDialogParts::takeOk(QPushButton *ok)
{
    if (!ok->isEnabled())
        return false;
    // A second call now finds the button disabled and gets false; this method never re-enables it,
    // so that is left to the caller.
    ok->setEnabled(false);
    return true;
}

} // namespace qfm

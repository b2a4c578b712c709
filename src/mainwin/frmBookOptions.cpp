/*
 * Builds a dialog with two text fields, fills them from the book file in the given folder, and
 * writes them back on OK. The `BookOptionsFile` member is loaded in the constructor and kept for
 * `okClicked`, which saves only when that load worked; either way the dialog is accepted.
 */
#include "mainwin/frmBookOptions.h"

#include "core/windows/FormTranslator.h"
#include "core/windows/WindowProcedures.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qfm {

frmBookOptions::frmBookOptions(AppState &app, const QString &bookFolder, QWidget *parent)
    : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("frmBookOptions"));
    txtSoundFile = new QLineEdit(this);
    txtSoundFile->setObjectName(QStringLiteral("txtSoundFile"));
    txtSlideSeconds = new QLineEdit(this);
    txtSlideSeconds->setObjectName(QStringLiteral("txtSlideSeconds"));
    const OkCancelRow okCancel = MakeOkCancelRow(this, false);
    btnOK = okCancel.ok;
    btnCancel = okCancel.cancel;
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Sound file"), txtSoundFile);
    form->addRow(QStringLiteral("Seconds per page"), txtSlideSeconds);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancel.row);

    TranslateForm(this, m_app.LangTexts);
    // Set after `TranslateForm`, so this title replaces any title that call gave the form.
    setWindowTitle(QStringLiteral("Book Options"));
    (void)m_book.load(bookFolder);
    txtSoundFile->setText(m_book.text(QStringLiteral("soundFile")));
    txtSlideSeconds->setText(m_book.text(QStringLiteral("slideSeconds")));
    connect(btnOK, &QPushButton::clicked, this, &frmBookOptions::okClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmBookOptions::okClicked()
{
    if (m_book.isLoaded()) {
        m_book.setText(QStringLiteral("soundFile"), txtSoundFile->text());
        m_book.setText(QStringLiteral("slideSeconds"), txtSlideSeconds->text());
        // A failed save shows its message as an error, and the dialog still closes.
        if (const Status saved = m_book.save(); !saved)
            m_app.reporter->show(saved.message(), MessageReporter::Kind::Error);
    }
    accept();
}

} // namespace qfm

#include "mainwin/frmQframeOptions.h"

#include "core/windows/FormTranslator.h"
#include "core/windows/WindowProcedures.h"
#include "platform/base/CommandWait.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qfm {

frmQframeOptions::frmQframeOptions(AppState &app, const QString &bookFolder_, const QString &shelfFolder_,
                                   QWidget *parent)
    : QDialog(parent), bookFolder(bookFolder_), shelfFolder(shelfFolder_), m_app(app)
{
    setObjectName(QStringLiteral("frmQframeOptions"));
    Label1 = new QLabel(QStringLiteral("cpnotice"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    txtCopyright = new QLineEdit(this);
    txtCopyright->setObjectName(QStringLiteral("txtCopyright"));
    const OkCancelRow okCancel = MakeOkCancelRow(this, true);
    btnOK = okCancel.ok;
    btnCancel = okCancel.cancel;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(txtCopyright);
    layout->addLayout(okCancel.row);
    resize(420, 160);

    TranslateForm(this, m_app.LangTexts);
    // Set after TranslateForm, so this title is not passed through it.
    setWindowTitle(QStringLiteral("Quillframe Options"));
    // A book without a readable file shows an empty copyright; OK says why
    // nothing is stored.
    m_loadStatus = m_book.load(bookFolder);
    yieldInCommand();
    txtCopyright->setText(m_book.text(QStringLiteral("bookCopyright")));

    connect(btnOK, &QPushButton::clicked, this, &frmQframeOptions::okClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmQframeOptions::okClicked()
{
    // Never an empty document over a book file that did not read.
    if (m_loadStatus) {
        const QString text = txtCopyright->text();
        if (text.size() > 4)
            m_book.setText(QStringLiteral("bookCopyright"), text);
        // The file is saved even when the text was left as it was.
        if (const Status saved = m_book.save(); !saved)
            m_app.reporter->show(saved.message(), MessageReporter::Kind::Error);
    } else {
        // The language text and the load error form one message on two lines.
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("cpnoread")) + QLatin1Char('\n') +
                                 m_loadStatus.message(),
                             MessageReporter::Kind::Error);
    }
    // Accepts in every branch; errors are only reported.
    accept();
}

} // namespace qfm

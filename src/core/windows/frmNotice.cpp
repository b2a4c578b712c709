/*
 * A modal notice that stays above other windows, showing one centred, wrapped plain-text message
 * and an OK button that accepts the dialog. The title and button start as language ids for
 * TranslateForm. OK is the default button, so Enter closes the notice.
 */
#include "core/windows/frmNotice.h"

#include "core/windows/FormTranslator.h"

#include <QApplication>
#include <QVBoxLayout>

namespace qfm {

frmNotice::frmNotice(const LanguageTexts &texts, const QString &text, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmNotice"));
    setWindowTitle(QStringLiteral("ntcttl"));
    setWindowIcon(QApplication::windowIcon());
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);
    btnOK = new QPushButton(QStringLiteral("ok"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    // The label takes the layout's extra height, and the button stays centred below it.
    layout->addWidget(Label1, 1);
    layout->addWidget(btnOK, 0, Qt::AlignHCenter);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    TranslateForm(this, texts);
    // The text is set after translation: it is already a text, not an id.
    Label1->setText(text);
    resize(380, 160);
}

} // namespace qfm

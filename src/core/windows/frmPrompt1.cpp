/*
 * A one-line prompt: a line edit beside an OK button that accepts, with ask() presetting the text,
 * running the dialog modally and returning what was typed.
 */
#include "core/windows/frmPrompt1.h"

#include "core/Procedures.h"
#include "core/windows/FormTranslator.h"

#include <QHBoxLayout>

namespace qfm {

frmPrompt1::frmPrompt1(const LanguageTexts &texts, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrompt1"));
    setWindowTitle(QStringLiteral("ren"));
    text1 = new QLineEdit(this);
    text1->setObjectName(QStringLiteral("text1"));
    Command1 = new QPushButton(QStringLiteral("ok"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(text1, 1);
    layout->addWidget(Command1);
    resize(360, 60);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    TranslateForm(this, texts);
}

QString frmPrompt1::ask(const QString &caption, const QString &preset)
{
    // An empty caption keeps the current title, which is the translated title from construction or
    // the one left by an earlier ask.
    if (!caption.isEmpty())
        setWindowTitle(CaptionAsTitle(caption));
    text1->setText(preset);
    // With the preset selected, the first key typed replaces it.
    text1->selectAll();
    text1->setFocus();
    // Any other ending, such as Esc or the close box, gives an empty string, the same result as OK
    // on an emptied field.
    return exec() == QDialog::Accepted ? text1->text() : QString();
}

} // namespace qfm

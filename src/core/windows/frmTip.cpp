/*
 * Tip-of-the-day dialog. It loads the language folder's tip file and tips.xsl into a TipBook,
 * starts at a random tip and shows each tip as HTML, and Next Tip advances. The combo's first item
 * stands for showing tips. Whenever the dialog finishes, storeChoice writes that choice into
 * settings.showTips. ShowTipsAtStart runs the dialog only while that setting is on.
 */
#include "core/windows/frmTip.h"

#include "core/windows/FormTranslator.h"
#include "platform/fs/FileSys.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qfm {

frmTip::frmTip(AppState &app, QWidget *parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("frmTip"));
    setWindowTitle(QStringLiteral("tipttl"));
    WebBrowser1 = new QTextBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // Clicked links do not navigate inside the browser.
    WebBrowser1->setOpenLinks(false);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Command1 = new QPushButton(QStringLiteral("nexttip"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("close"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Combo1, 1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(WebBrowser1, 1);
    layout->addLayout(buttons);
    resize(520, 340);

    connect(Command1, &QPushButton::clicked, this, &frmTip::ShowNextTip);
    connect(Command2, &QPushButton::clicked, this, &QDialog::accept);
    // Escape, the close box and the close button all end here.
    connect(this, &QDialog::finished, this, &frmTip::storeChoice);

    TranslateForm(this, m_app.LangTexts);
    const QString folder = m_app.languageFolder();
    m_tips.load(FileSys::join(folder, TipBook::tipFileName(m_app.AppTitle)),
                FileSys::join(folder, QStringLiteral("tips.xsl")));
    // ShowNextTip advances before showing, so the first tip shown is the one after the random
    // start.
    m_tips.chooseRandomStart();
    ShowNextTip();
    Combo1->addItem(m_app.GetLangText(QStringLiteral("showtips")));
    Combo1->addItem(m_app.GetLangText(QStringLiteral("noshowtips")));
    // The combo starts on the current setting: index 0 when tips are on, 1 when off.
    Combo1->setCurrentIndex(m_app.settings.showTips ? 0 : 1);
}

void frmTip::ShowNextTip()
{
    TranslateForm(this, m_app.LangTexts);
    m_tips.advance();
    QString html;
    // When no HTML is produced, the previous tip stays on screen.
    if (m_tips.currentHtml(html))
        WebBrowser1->setHtml(html);
}

void frmTip::storeChoice()
{
    // True only when the current text equals the first item's text, the show-tips entry.
    m_app.settings.showTips = Combo1->currentText() == Combo1->itemText(0);
}

void ShowTipsAtStart(AppState &app, QWidget *parent)
{
    if (!app.settings.showTips)
        return;
    // The dialog lives on the stack; the choice is stored through finished before exec returns.
    frmTip tip(app, parent);
    tip.exec();
}

} // namespace qfm

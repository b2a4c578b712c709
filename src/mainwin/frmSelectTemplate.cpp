#include "mainwin/frmSelectTemplate.h"

#include "core/windows/FormTranslator.h"
#include "mainwin/IBrowserPane.h"
#include "platform/fs/FileSys.h"
#include "publish/CopyTemplateFiles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qfm {

frmSelectTemplate::frmSelectTemplate(AppState &app, const BrowserFactory &browser, QWidget *parent)
    : QDialog(parent), m_app(app), m_preview(browser(this))
{
    setObjectName(QStringLiteral("frmSelectTemplate"));
    setWindowTitle(QStringLiteral("selt"));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    txtDescription = new QPlainTextEdit(this);
    txtDescription->setObjectName(QStringLiteral("txtDescription"));
    txtDescription->setReadOnly(true);
    txtDescription->setMaximumHeight(90);
    btnOK = new QPushButton(QStringLiteral("ok"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    Command1 = new QPushButton(QStringLiteral("cncl"), this);
    Command1->setObjectName(QStringLiteral("Command1"));

    QWidget *view = m_preview->widget();
    view->setMinimumSize(320, 200);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(Command1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Combo1);
    layout->addWidget(view, 1);
    layout->addWidget(txtDescription);
    layout->addLayout(buttons);
    resize(640, 520);

    TranslateForm(this, m_app.LangTexts);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);

    // No yield while the chooser is built: it is not modal yet, so a yield
    // would run input meant for the dialog below (a second Change click
    // opening a second chooser) and timers that expect the chooser shown.
    Combo1->addItems(TemplateLibraryNames(m_app));
    // Nothing to choose from: OK would hand back an empty name.
    btnOK->setEnabled(Combo1->count() > 0);
    connect(Combo1, &QComboBox::currentIndexChanged, this, &frmSelectTemplate::templateSelected);
    if (Combo1->count() > 0) {
        Combo1->setCurrentIndex(0);
        templateSelected();
    }
}

frmSelectTemplate::~frmSelectTemplate() = default;

QString frmSelectTemplate::chosenTemplate() const
{
    return Combo1->currentText();
}

void frmSelectTemplate::templateSelected()
{
    QString folder;
    if (!TemplateLibraryEntry(m_app, Combo1->currentText(), folder))
        return;
    m_preview->navigateTo(FileSys::join(folder, QStringLiteral("index.htm")));
    // A template without a description leaves the previous one shown.
    if (const auto description = TemplateDescription(folder))
        txtDescription->setPlainText(*description);
}

} // namespace qfm

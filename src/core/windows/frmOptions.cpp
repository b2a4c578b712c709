/*
 * Builds the options dialog as four tabs of controls, fills them from readProgramOptions, and on
 * OK reads them back with values() and saves them with applyProgramOptions. All captions begin as
 * text ids, which TranslateForm swaps for the current language's texts before any value from the
 * settings is put in. Combo1_Changed only shows its notice while m_loaded is set. The constructor
 * sets it last, and cmdOK_Click clears it before accepting. Ctrl+Tab and Ctrl+Shift+Tab move
 * through the tabs and wrap around at either end.
 */
#include "core/windows/frmOptions.h"

#include "core/windows/FormTranslator.h"
#include "core/windows/WindowProcedures.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>

namespace qfm {

namespace {

// Sets the object name and hands back the same pointer, so a widget can be created, named and
// stored in one expression.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The label's text starts as the id; plain text keeps a translated caption from being read as rich
// text, and word wrap lets long translations fit.
QLabel *caption(const char *id, const char *name, QWidget *parent)
{
    auto *label = named(new QLabel(QLatin1String(id), parent), name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

frmOptions::frmOptions(AppState &app, QWidget *parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    tbsOptions = named(new QTabWidget(this), "tbsOptions");

    // The tab pages are made without a parent; addTab reparents each to the tab widget, which then
    // owns it.
    auto *sops = new QWidget;
    txtSnapWait = named(new QLineEdit(sops), "txtSnapWait");
    chkAlias = named(new QCheckBox(QStringLiteral("ftitles"), sops), "chkAlias");
    chkShowTips = named(new QCheckBox(QStringLiteral("showtips"), sops), "chkShowTips");
    chkFloat = named(new QCheckBox(QStringLiteral("3160"), sops), "chkFloat");
    chkAutoHide = named(new QCheckBox(QStringLiteral("3159"), sops), "chkAutoHide");
    auto *sopsLayout = new QVBoxLayout(sops);
    sopsLayout->addWidget(caption("snapwait", "UniLabel1", sops));
    sopsLayout->addWidget(txtSnapWait);
    // The casts give the initializer list a single element type, QWidget*, so the four check boxes
    // can share one loop.
    for (QWidget *box : {static_cast<QWidget *>(chkAlias), static_cast<QWidget *>(chkShowTips),
                         static_cast<QWidget *>(chkFloat), static_cast<QWidget *>(chkAutoHide)})
        sopsLayout->addWidget(box);
    sopsLayout->addStretch(1);
    tbsOptions->addTab(sops, QStringLiteral("sops"));

    auto *srch = new QWidget;
    Text4 = named(new QLineEdit(srch), "Text4");
    auto *srchLayout = new QVBoxLayout(srch);
    srchLayout->addWidget(caption("nwrd", "Label7", srch));
    srchLayout->addWidget(Text4);
    srchLayout->addStretch(1);
    tbsOptions->addTab(srch, QStringLiteral("srch"));

    auto *lang = new QWidget;
    Combo1 = named(new QComboBox(lang), "Combo1");
    Combo1->setToolTip(QStringLiteral("Choose a language"));
    auto *langLayout = new QVBoxLayout(lang);
    langLayout->addWidget(caption("pdl", "Label2", lang));
    langLayout->addWidget(Combo1);
    langLayout->addStretch(1);
    tbsOptions->addTab(lang, QStringLiteral("lang"));

    picOptions = named(new QWidget, "picOptions");
    chkQFMNoticeFlag = named(new QCheckBox(QStringLiteral("crwt"), picOptions), "chkQFMNoticeFlag");
    txtLogo = named(new QLineEdit(picOptions), "txtLogo");
    txtLogoURL = named(new QLineEdit(picOptions), "txtLogoURL");
    txtWatermark = named(new QLineEdit(picOptions), "txtWatermark");
    auto *logoLayout = new QVBoxLayout(picOptions);
    logoLayout->addWidget(chkQFMNoticeFlag);
    logoLayout->addWidget(caption("picl", "Label1", picOptions));
    logoLayout->addWidget(txtLogo);
    logoLayout->addWidget(caption("plbu", "Label3", picOptions));
    logoLayout->addWidget(txtLogoURL);
    logoLayout->addWidget(caption("wtrm", "Label4", picOptions));
    logoLayout->addWidget(txtWatermark);
    logoLayout->addStretch(1);
    tbsOptions->addTab(picOptions, QStringLiteral("logo"));

    // As the default button, OK is pressed by Enter from any field.
    cmdOK = named(new QPushButton(QStringLiteral("ok"), this), "cmdOK");
    cmdOK->setDefault(true);
    cmdCancel = named(new QPushButton(QStringLiteral("cncl"), this), "cmdCancel");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tbsOptions, 1);
    layout->addLayout(buttons);
    resize(460, 320);

    connect(cmdOK, &QPushButton::clicked, this, &frmOptions::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Qt reports Shift+Tab as Key_Backtab, so the backward shortcut is spelt with Backtab rather
    // than Tab.
    auto *next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(next, &QShortcut::activated, this, [this] { selectNextTab(1); });
    auto *previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    connect(previous, &QShortcut::activated, this, [this] { selectNextTab(-1); });

    // Translation runs before the values are filled in, so that texts from the settings and
    // language folder names are never looked up as ids.
    TranslateForm(this, m_app.LangTexts);

    const ProgramOptions o = readProgramOptions(m_app);
    chkAutoHide->setChecked(o.taskBarAutoHide);
    chkFloat->setChecked(o.alwaysOnTop);
    chkQFMNoticeFlag->setChecked(o.QFMNoticeFlag);
    chkShowTips->setChecked(o.showTips);
    chkAlias->setChecked(o.displayTitles);
    Text4->setText(o.noiseWords);
    txtLogo->setText(o.logo);
    txtLogoURL->setText(o.logoURL);
    txtWatermark->setText(o.watermark);
    txtSnapWait->setText(o.snapWait);
    // When o.lang is not among the codes, indexOf yields -1 and the combo has no current item;
    // values() then returns an empty lang.
    Combo1->addItems(programLanguageCodes(m_app.ProgramFolder));
    // Exact letter case: a folder named "en" is another entry than "EN".
    Combo1->setCurrentIndex(int(programLanguageCodes(m_app.ProgramFolder).indexOf(o.lang)));
    // Connected only after the current index is set, so the starting selection never raises the
    // notice.
    connect(Combo1, &QComboBox::currentIndexChanged, this, &frmOptions::Combo1_Changed);
    m_loaded = true;
}

// Copies every control into a fresh ProgramOptions; the texts are taken as typed, with no checking
// here.
ProgramOptions frmOptions::values() const
{
    ProgramOptions o;
    o.snapWait = txtSnapWait->text();
    o.displayTitles = chkAlias->isChecked();
    o.showTips = chkShowTips->isChecked();
    o.alwaysOnTop = chkFloat->isChecked();
    o.taskBarAutoHide = chkAutoHide->isChecked();
    o.noiseWords = Text4->text();
    o.lang = Combo1->currentText();
    o.QFMNoticeFlag = chkQFMNoticeFlag->isChecked();
    o.logo = txtLogo->text();
    o.logoURL = txtLogoURL->text();
    o.watermark = txtWatermark->text();
    return o;
}

void frmOptions::cmdOK_Click()
{
    // On a failed save the dialog stays open with the controls unchanged, so the user can correct
    // them or cancel.
    if (const Status saved = applyProgramOptions(m_app, values()); !saved) {
        m_app.reporter->show(saved.message(), MessageReporter::Kind::Error);
        return;
    }
    // Cleared before accept, so no combo change from here on shows the notice.
    m_loaded = false;
    accept();
}

// The notice text is looked up by id in the current language texts and shown only for a choice
// made after loading.
void frmOptions::Combo1_Changed()
{
    if (m_loaded)
        ShowNotice(m_app.LangTexts, m_app.GetLangText(QStringLiteral("3161")), this);
}

// Adding count keeps the left operand non-negative, since % of a negative int is negative in C++.
// With 4 tabs, index 0 and step -1 give (0 - 1 + 4) % 4 = 3, the last tab; index 3 and step 1 give
// (3 + 1 + 4) % 4 = 0.
void frmOptions::selectNextTab(int step)
{
    const int count = tbsOptions->count();
    tbsOptions->setCurrentIndex((tbsOptions->currentIndex() + step + count) % count);
}

} // namespace qfm

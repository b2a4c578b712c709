/*
 * The web-export window builds a full layout in twips, or a compact one when `runOnActivate` is
 * set. On its first show it posts `runExport` from the event loop. It serves as the export's
 * progress window: status text goes to `Label1`, progress to `ProgressBar1`, and `finish` enables
 * OK and disables Cancel. Cancel and `done` set the application's cancel request. `m_result` holds
 * what the export returned, or a cancelled result when Cancel came before the export began.
 */
#include "publish/windows/frmSendBookshelf.h"

#include "core/AppState.h"
#include "core/Procedures.h"
#include "core/Twips.h"
#include "core/windows/FormTranslator.h"
#include "core/windows/WindowProcedures.h"
#include "platform/base/CommandWait.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace qfm {

namespace {

// Converts each twip value to pixels by integer division, which truncates: at 15 twips per pixel,
// 7600 gives 506.
QRect twips(int left, int top, int width, int height)
{
    return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                 height / kTwipsPerPixel);
}

} // namespace

frmSendBookshelf::frmSendBookshelf(AppState &app, QWidget *parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("frmSendBookshelf"));
    MakeProgressWindow(*this, app.cancel);
    setWindowTitle(QStringLiteral("sndb"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    // Plain text, so status text is shown as written and never read as markup.
    for (QLabel *label : {Label1, Label2})
        label->setTextFormat(Qt::PlainText);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    prgStatus = new QProgressBar(this);
    prgStatus->setObjectName(QStringLiteral("prgStatus"));
    stbProgress = new QStatusBar(this);
    stbProgress->setObjectName(QStringLiteral("stbProgress"));
    lstConnectionInfo = new QListWidget(this);
    lstConnectionInfo->setObjectName(QStringLiteral("lstConnectionInfo"));
    btnOK = new QPushButton(QStringLiteral("ok"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    // OK stays disabled until `finish`, so the window cannot be accepted while the export runs.
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("cncl"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    // The full layout, which no command shows.
    resize(8000 / kTwipsPerPixel, 5000 / kTwipsPerPixel);
    Label1->setGeometry(twips(120, 120, 7600, 255));
    Label2->setGeometry(twips(120, 360, 7600, 255));
    ProgressBar1->setGeometry(twips(120, 1200, 7600, 255));
    prgStatus->setGeometry(twips(120, 1500, 7600, 255));
    lstConnectionInfo->setGeometry(twips(120, 1850, 7600, 2000));
    btnOK->setGeometry(twips(2200, 3950, 855, 375));
    btnCancel->setGeometry(twips(3200, 3950, 855, 375));
    stbProgress->setGeometry(twips(0, 4500, 8000, 375));

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &frmSendBookshelf::btnCancel_Click);
}

void frmSendBookshelf::Form_Load()
{
    if (runOnActivate) {
        // The compact layout: the status lines, the bar and the buttons.
        setFixedSize(6000 / kTwipsPerPixel, 1600 / kTwipsPerPixel);
        setWindowTitle(QStringLiteral("Processing Files"));
        lstConnectionInfo->hide();
        stbProgress->hide();
        prgStatus->hide();
        // The status takes the two lines above the buttons: the text of a
        // run that ended says what was done and what was kept.
        Label1->setGeometry(twips(120, 90, 5700, 540));
        Label1->setWordWrap(true);
        Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Label2->hide();
        ProgressBar1->setGeometry(twips(120, 1150, 5700, 200));
        btnOK->setGeometry(twips(2200, 650, 855, 375));
        btnCancel->setGeometry(twips(3200, 650, 855, 375));
    }
    // The request is cleared at each load, so a request left from earlier does not count. A Cancel
    // pressed after this, but before `runExport`, is still seen there.
    m_app.cancel.clear();
}

void frmSendBookshelf::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_started)
        return;
    // Once per opening: showing the window again (or activating it from a
    // message box) never starts a second export inside the first.
    m_started = true;
    Form_Load();
    TranslateForm(this, m_app.LangTexts);
    // This is set after `TranslateForm`, so the compact window ends with this title whatever the
    // translation applied.
    if (runOnActivate)
        setWindowTitle(QStringLiteral("Processing Files"));
    if (QWidget *main = parentWidget())
        setWindowIcon(main->windowIcon());
    // A zero-delay timer starts the export after the show event has returned, once the window is
    // on screen.
    QTimer::singleShot(0, this, &frmSendBookshelf::runExport);
}

void frmSendBookshelf::runExport()
{
    yieldInLongOperation();
    // A window opened without `runOnActivate` runs nothing, and OK stays disabled.
    if (!runOnActivate)
        return;
    // Cancel pressed before the export began: the export would clear the
    // flag when it starts, so it does not start.
    if (m_app.cancel.CancelFlag()) {
        // A result marked cancelled, and the buttons switched as at the end of an export.
        m_result.cancelled = true;
        finish();
        return;
    }
    WebExportArgs args;
    args.shelf = shelfNode;
    args.exportOption = exportOption;
    args.progress = this;
    // `useShortUrls` chooses between the two export routines; both report progress through this
    // window.
    m_result = useShortUrls ? convertToWeb(m_app, args) : convertToWebLong(m_app, args);
}

void frmSendBookshelf::btnCancel_Click()
{
    m_app.cancel.cancel();
}

void frmSendBookshelf::done(int result)
{
    // The unload step: whatever runs stops at its next check.
    runOnActivate = false;
    m_app.cancel.cancel();
    QDialog::done(result);
}

void frmSendBookshelf::showProgress(const QString &caption)
{
    setWindowTitle(CaptionAsTitle(caption));
}

void frmSendBookshelf::setStatus(const QString &text)
{
    Label1->setText(text);
}

void frmSendBookshelf::setMaximum(int maximum)
{
    ProgressBar1->setRange(0, maximum);
}

int frmSendBookshelf::maximum() const
{
    return ProgressBar1->maximum();
}

void frmSendBookshelf::setValue(int value)
{
    ProgressBar1->setValue(value);
}

int frmSendBookshelf::value() const
{
    return ProgressBar1->value();
}

// This window keeps no result folder: its OK only accepts the dialog.
void frmSendBookshelf::setResultFolder(const QString &) {}

void frmSendBookshelf::finish()
{
    btnOK->setEnabled(true);
    btnCancel->setEnabled(false);
}

void frmSendBookshelf::closeProgress()
{
    close();
}

} // namespace qfm

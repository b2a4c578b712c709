/*
 * A progress window for send-to work, reused across openings. `showProgress` resets and shows it,
 * the work reports through the progress methods, and `finish` swaps which button is enabled. OK
 * closes the window and opens the result folder, if one was set. Cancel, and the close box while
 * the work runs, set the application's cancel request. `m_closingByProgram` tells a close by the
 * program from one by the user.
 */
#include "publish/windows/frmSendToProgress.h"

#include "core/AppState.h"
#include "core/Procedures.h"
#include "core/windows/FormTranslator.h"
#include "core/windows/WindowProcedures.h"
#include "platform/desktop/DesktopLauncher.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qfm {

// `openFolder` may be empty; OK then opens the folder through the desktop launcher.
frmSendToProgress::frmSendToProgress(AppState &app, FolderOpener openFolder, QWidget *parent)
    : QWidget(parent, Qt::Window), m_app(app), m_openFolder(std::move(openFolder))
{
    setObjectName(QStringLiteral("frmSendToProgress"));
    MakeProgressWindow(*this, app.cancel);
    Label1 = MakeStatusLine(this);
    Label1->setMinimumWidth(360);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    btnOK = new QPushButton(QStringLiteral("ok"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("cncl"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &frmSendToProgress::btnOK_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmSendToProgress::btnCancel_Click);
}

void frmSendToProgress::showProgress(const QString &caption)
{
    // The load step of every opening.
    TranslateForm(this, m_app.LangTexts);
    setWindowTitle(CaptionAsTitle(caption));
    // The icon is copied from the active window, never from this one.
    if (QWidget *main = QApplication::activeWindow(); main && main != this)
        setWindowIcon(main->windowIcon());
    // Reset for each opening: the bar is at zero, only Cancel is enabled.
    ProgressBar1->setValue(0);
    btnOK->setEnabled(false);
    btnCancel->setEnabled(true);
    show();
    raise();
}

void frmSendToProgress::setStatus(const QString &text)
{
    ShowStatusLine(*Label1, text);
}

void frmSendToProgress::setMaximum(int maximum)
{
    ProgressBar1->setRange(0, maximum);
}

int frmSendToProgress::maximum() const
{
    return ProgressBar1->maximum();
}

void frmSendToProgress::setValue(int value)
{
    ProgressBar1->setValue(value);
}

int frmSendToProgress::value() const
{
    return ProgressBar1->value();
}

void frmSendToProgress::setResultFolder(const QString &folder)
{
    m_resultFolder = folder;
}

void frmSendToProgress::finish()
{
    btnOK->setEnabled(true);
    btnCancel->setEnabled(false);
}

void frmSendToProgress::closeProgress()
{
    // The flag is set around `close` so that `closeEvent` does not turn this close into a cancel.
    // It is cleared after, because the window may be opened again.
    m_closingByProgram = true;
    close();
    m_closingByProgram = false;
}

void frmSendToProgress::btnOK_Click()
{
    closeProgress();
    // The folder is taken and cleared, so a later opening that sets none does not open the old
    // one.
    const QString folder = std::exchange(m_resultFolder, QString());
    // With no folder set, OK only closes the window.
    if (folder.isEmpty())
        return;
    if (m_openFolder)
        m_openFolder(folder);
    else
        DesktopLauncher::openUrl(QUrl::fromLocalFile(folder));
}

void frmSendToProgress::btnCancel_Click()
{
    m_app.cancel.cancel();
}

void frmSendToProgress::closeEvent(QCloseEvent *event)
{
    // The close box stops the work as Cancel does; once the work has
    // ended (OK enabled) there is nothing left to stop.
    if (!m_closingByProgram && !btnOK->isEnabled())
        m_app.cancel.cancel();
    QWidget::closeEvent(event);
}

} // namespace qfm

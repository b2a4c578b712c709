/*
 * A small non-modal dialog with a status line, progress bar and Cancel, kept above other windows,
 * which a print job drives through the progress calls. Its caption and button text are ids that
 * `TranslateForm` replaces from the language texts. Closing it by Cancel or the close box sets the
 * application's cancel flag, while `unload` closes it without doing so.
 */
#include "mainwin/PlainPrintProgress.h"

#include "core/windows/FormTranslator.h"
#include "core/windows/WindowProcedures.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qfm {

PlainPrintProgress::PlainPrintProgress(AppState &app, QWidget *parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(QStringLiteral("prqf"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    Command1 = new QPushButton(QStringLiteral("cncl"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    auto *row = new QHBoxLayout;
    row->addWidget(ProgressBar1, 1);
    row->addWidget(Command1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(row);
    // The size is 386 by 62 pixels.
    resize(5790 / 15, 930 / 15);
    connect(Command1, &QPushButton::clicked, this, &QDialog::close);
    TranslateForm(this, m_app.LangTexts);
}

void PlainPrintProgress::showWindow()
{
    show();
    CenterForm(this);
    raise();
}

void PlainPrintProgress::setStatus(const QString &text)
{
    Label1->setText(text);
}

void PlainPrintProgress::setBarVisible(bool visible)
{
    ProgressBar1->setVisible(visible);
}

void PlainPrintProgress::setRange(int minimum, int maximum)
{
    ProgressBar1->setRange(minimum, maximum);
}

void PlainPrintProgress::setValue(int value)
{
    ProgressBar1->setValue(value);
}

void PlainPrintProgress::unload()
{
    // The flag is raised only around `close`, so `closeEvent` can tell the job's own end from the
    // user's; it is cleared afterwards so a later user close cancels again.
    m_unloading = true;
    close();
    m_unloading = false;
}

void PlainPrintProgress::closeEvent(QCloseEvent *event)
{
    // Cancel and the close box stop the job; the job's own end does not.
    if (!m_unloading)
        m_app.cancel.cancel();
    QDialog::closeEvent(event);
}

} // namespace qfm

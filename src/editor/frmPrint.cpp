#include "editor/frmPrint.h"

#include "core/AppState.h"
#include "core/windows/FormTranslator.h"
#include "core/windows/WindowProcedures.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qfm {

frmPrint::frmPrint(AppState &app, QWidget *parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(QStringLiteral("prqf"));
    MakeProgressWindow(*this, app.cancel);
    setAttribute(Qt::WA_DeleteOnClose);
    Label1 = MakeStatusLine(this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    Command1 = new QPushButton(QStringLiteral("cncl"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(Command1, 0, Qt::AlignRight);
    resize(5790 / 15, 930 / 15);
    TranslateForm(this, m_app.LangTexts);
    // A cancel from an earlier run never stops this one.
    m_app.cancel.clear();
    CenterForm(this);
    connect(Command1, &QPushButton::clicked, this, [this] {
        // While the job runs the window stays and holds the input until the
        // job has stopped; closed now, it would let other commands start
        // while the page in hand still prints.
        if (m_app.cancel.isRunning())
            m_app.cancel.cancel();
        else
            close();
    });
}

void frmPrint::unload()
{
    m_unloading = true;
    close();
}

void frmPrint::closing()
{
    if (!m_unloading)
        m_app.cancel.cancel();
    m_closed = true;
}

void frmPrint::reject()
{
    // The dialog's own Escape closes without a close event of ours, so a
    // job would print on with no window to stop it.
    closing();
    QDialog::reject();
}

void frmPrint::closeEvent(QCloseEvent *event)
{
    closing();
    QDialog::closeEvent(event);
}

} // namespace qfm

#include "core/windows/WindowProcedures.h"

#include "core/windows/frmNotice.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace qfm {

OkCancelRow MakeOkCancelRow(QWidget *dialog, bool okIsDefault)
{
    OkCancelRow made;
    made.ok = new QPushButton(QStringLiteral("ok"), dialog);
    made.ok->setObjectName(QStringLiteral("btnOK"));
    made.ok->setDefault(okIsDefault);
    made.cancel = new QPushButton(QStringLiteral("cncl"), dialog);
    made.cancel->setObjectName(QStringLiteral("btnCancel"));
    made.row = new QHBoxLayout;
    made.row->addStretch(1);
    made.row->addWidget(made.ok);
    made.row->addWidget(made.cancel);
    return made;
}

void MakeProgressWindow(QWidget &window)
{
    // Qt applies a change of modality at the next show only.
    Q_ASSERT(!window.isVisible());
    window.setWindowModality(Qt::ApplicationModal);
    window.setWindowFlag(Qt::WindowStaysOnTopHint);
}

void CenterForm(QWidget *form)
{
    QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize size = form->frameGeometry().size();
    form->move(area.x() + (area.width() - size.width()) / 2,
               area.y() + (area.height() - size.height()) / 2);
}

void DragForm(QWidget *form)
{
    if (QWindow *window = form->window()->windowHandle())
        window->startSystemMove();
}

void ShowNotice(const LanguageTexts &texts, const QString &text, QWidget *parent)
{
    frmNotice notice(texts, text, parent);
    notice.exec();
}

} // namespace qfm

#include "core/windows/WindowProcedures.h"

#include "core/windows/frmNotice.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace qfm {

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

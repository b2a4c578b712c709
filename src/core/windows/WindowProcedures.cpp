#include "core/windows/WindowProcedures.h"

#include "core/CancelState.h"
#include "core/windows/frmNotice.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

namespace qfm {

namespace {

/// The user's ways of closing a progress window and of pressing its
/// default button. A window that the user could close while its operation
/// runs would give the other windows their input back in the middle of the
/// run, and a command started then would run inside the operation's yields.
class ProgressWindowKeys : public QObject {
public:
    ProgressWindowKeys(QWidget &window, CancelState &cancel)
        : QObject(&window), m_window(window), m_cancel(cancel)
    {
        window.installEventFilter(this);
        // Shortcuts come before the focused button's and the dialog's own
        // handling of these keys.
        const auto shortcut = [&window, this](Qt::Key key, void (ProgressWindowKeys::*act)()) {
            auto *made = new QShortcut(QKeySequence(key), &window);
            made->setAutoRepeat(false);
            connect(made, &QShortcut::activated, this, act);
        };
        shortcut(Qt::Key_Escape, &ProgressWindowKeys::escape);
        shortcut(Qt::Key_Return, &ProgressWindowKeys::pressDefault);
        shortcut(Qt::Key_Enter, &ProgressWindowKeys::pressDefault);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A spontaneous close comes from the window manager: the close box
        // or its key. The program's own closes are not spontaneous.
        if (watched == &m_window && event->type() == QEvent::Close && event->spontaneous() &&
            m_cancel.isRunning()) {
            m_cancel.cancel();
            event->ignore();
            return true;
        }
        return false;
    }

private:
    void escape()
    {
        if (m_cancel.isRunning())
            m_cancel.cancel();
        else if (auto *dialog = qobject_cast<QDialog *>(&m_window))
            dialog->reject();
        else
            m_window.close();
    }

    void pressDefault()
    {
        QPushButton *chosen = nullptr;
        for (QPushButton *button : m_window.findChildren<QPushButton *>()) {
            if (button->isDefault() && button->window() == &m_window)
                chosen = button;
        }
        if (!chosen)
            chosen = qobject_cast<QPushButton *>(QApplication::focusWidget());
        if (chosen && chosen->window() == &m_window && chosen->isVisible() && chosen->isEnabled())
            chosen->click();
    }

    QWidget &m_window;
    CancelState &m_cancel;
};

} // namespace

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

void MakeProgressWindow(QWidget &window, CancelState &cancel)
{
    // Qt applies a change of modality at the next show only.
    Q_ASSERT(!window.isVisible());
    window.setWindowModality(Qt::ApplicationModal);
    window.setWindowFlag(Qt::WindowStaysOnTopHint);
    new ProgressWindowKeys(window, cancel);
}

QLabel *MakeStatusLine(QWidget *window)
{
    auto *line = new QLabel(window);
    line->setObjectName(QStringLiteral("Label1"));
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    return line;
}

void ShowStatusLine(QLabel &line, const QString &text)
{
    line.setText(text);
    QWidget *window = line.window();
    QLayout *lines = window->layout();
    if (!lines)
        return;
    lines->activate();
    const int needed = lines->totalHeightForWidth(window->width());
    if (needed > window->height())
        window->resize(window->width(), needed);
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

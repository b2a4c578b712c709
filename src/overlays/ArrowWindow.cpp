/*
 * Builds the arrow overlays from the arrow form table and handles their keys, menu and turning.
 * create finds the form, the constructor sizes the window to the form's picture and adds the label
 * box and menu, and load translates the window and cuts it to its outline. Ctrl+R and Ctrl+X reach
 * applyKeyRule through the window's key press or, while the label has the focus, through the
 * label's key release. rotate puts up a new window of the successor form rather than changing this
 * one.
 */
#include "overlays/ArrowWindow.h"

#include "core/AppState.h"
#include "core/Twips.h"
#include "core/windows/FormTranslator.h"
#include "overlays/ArrowShapes.h"
#include "platform/base/CommandWait.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <functional>

namespace qfm {

namespace {

QRect twipsToPixels(const QRect &twips)
{
    // Each of x, y, width and height is divided and rounded on its own, so the far edge is
    // round(x) plus round(w), which can differ by one pixel from rounding x plus w.
    auto px = [](int t) { return qRound(double(t) / kTwipsPerPixel); };
    return {px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height())};
}

// The label keeps every key typed into it: none reaches the arrow's own key
// handler, which answers only when the window itself has the focus. A key
// coming up in the label runs the arrow's key rule.
class ArrowLabel : public QLineEdit {
public:
    ArrowLabel(QWidget *parent, std::function<void(const QKeyEvent *)> onKeyUp)
        : QLineEdit(parent), m_onKeyUp(std::move(onKeyUp))
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Accepting after the line edit has handled the press keeps the press from reaching the
        // arrow window's own key handler.
        QLineEdit::keyPressEvent(event);
        event->accept();
    }
    void keyReleaseEvent(QKeyEvent *event) override
    {
        QLineEdit::keyReleaseEvent(event);
        event->accept();
        // The rule sees the modifiers of the release event, so Ctrl must still be held when R or X
        // comes up. The callback runs last because it may close the arrow.
        m_onKeyUp(event);
    }

private:
    std::function<void(const QKeyEvent *)> m_onKeyUp;
};

// Shows an arrow with its label taking the keys: the author types the label
// next, not into the window that had the focus.
void showTakingKeys(ArrowWindow *arrow)
{
    arrow->show();
    arrow->raise();
    arrow->activateWindow();
    arrow->label()->setFocus(Qt::OtherFocusReason);
}

} // namespace

ArrowWindow::ArrowWindow(const OverlayContext &context, const ArrowFormInfo &form)
    : OverlayWindow(context, QString::fromLatin1(form.name)), m_form(&form),
      m_picture(ArrowPicture(QString::fromLatin1(form.name)))
{
    setFixedSize(m_picture.size());

    m_text1 = new ArrowLabel(this, [this](const QKeyEvent *event) { applyKeyRule(event); });
    m_text1->setObjectName(QStringLiteral("text1"));
    m_text1->setFrame(false);
    m_text1->setGeometry(twipsToPixels(form.labelTwips));
    QPalette colors = m_text1->palette();
    colors.setColor(QPalette::Base, QColor(255, 0, 0));
    colors.setColor(QPalette::Text, QColor(255, 255, 255));
    m_text1->setPalette(colors);
    m_text1->setFont(QFont(QStringLiteral("Verdana"), 30, QFont::Normal, false));
    setFocusProxy(m_text1);

    m_menu = new QMenu(QStringLiteral("options"), this);
    m_menu->setObjectName(QStringLiteral("mnuOptions"));
    QAction *rotateItem = m_menu->addAction(QStringLiteral("rotate"));
    rotateItem->setObjectName(QStringLiteral("mnuRotate"));
    rotateItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    rotateItem->setShortcutContext(Qt::WidgetShortcut);  // shown only; the key rule acts
    QAction *closeItem = m_menu->addAction(QString::fromLatin1(form.closeId));
    closeItem->setObjectName(QStringLiteral("mnuClose"));
    closeItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    closeItem->setShortcutContext(Qt::WidgetShortcut);
    QAction *closeAllItem = m_menu->addAction(QString::fromLatin1(form.closeAllId));
    closeAllItem->setObjectName(QString::fromLatin1(form.closeAllItem));

    connect(rotateItem, &QAction::triggered, this, [this] { rotate(); });
    connect(closeItem, &QAction::triggered, this, [this] { unload(); });
    // The host closes arrows and markers alike; without a host, UnloadOverlays closes the same
    // set, found by object name.
    connect(closeAllItem, &QAction::triggered, this, [this] {
        if (m_context.host)
            m_context.host->Unload_Arrows();
        else
            UnloadOverlays();
    });
}

ArrowWindow *ArrowWindow::create(const OverlayContext &context, const QString &formName)
{
    const ArrowFormInfo *form = FindArrowForm(formName);
    if (!form)
        return nullptr;
    auto *window = new ArrowWindow(context, *form);
    // load uses the object name and the child widgets that the constructor set, so it runs only
    // after construction.
    window->load();
    return window;
}

void ArrowWindow::load()
{
    if (m_context.app)
        TranslateForm(this, m_context.app->LangTexts);
    QFont font = m_text1->font();
    font.setPointSize(30);
    m_text1->setFont(font);
    // The window manager keeps it above ordinary windows (the flags above);
    // the shape is the form's region description.
    setShape(ToQRegion(EncodeRegion(ArrowPixels(objectName()))));
}

void ArrowWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}

void ArrowWindow::keyPressEvent(QKeyEvent *event)
{
    if (m_form->yieldsInKeysAndRotation) {
        QPointer<ArrowWindow> self(this);
        // The yield serves pending non-input events, and those may close this window, so the guard
        // returns when the window is gone.
        yieldInCommand();
        if (!self)
            return;
    }
    applyKeyRule(event);
}

void ArrowWindow::applyKeyRule(const QKeyEvent *event)
{
    // A key that arrives after the arrow was unloaded, while it still waits for deletion, does
    // nothing.
    if (event->modifiers() != Qt::ControlModifier || isUnloaded())
        return;
    if (event->key() == Qt::Key_R)
        rotate();
    else if (event->key() == Qt::Key_X)
        unload();
}

ArrowWindow *ArrowWindow::rotate()
{
    ArrowWindow *next = CreateArrow(m_context, QString::fromLatin1(m_form->successor));
    next->move(pos());
    // These forms put the new arrow up before this one closes, so one of the two is always on
    // screen.
    if (m_form->showsSuccessorFirst) {
        showTakingKeys(next);
        unload();
        return next;
    }
    unload();
    // Otherwise this arrow goes first, and the yield serves pending non-input events before the
    // new one appears. The new arrow may be closed meanwhile, and then nullptr is returned.
    if (m_form->yieldsInKeysAndRotation) {
        QPointer<ArrowWindow> guard(next);
        yieldInCommand();
        if (!guard)
            return nullptr;
    }
    showTakingKeys(next);
    return next;
}

ArrowWindow *CreateArrow(const OverlayContext &context, const QString &formName)
{
    ArrowWindow *window = ArrowWindow::create(context, formName);
    if (!window)
        return nullptr;
    // A default-constructed font replaces the label's font, so the family becomes the application
    // default and the size 30 points.
    QFont font;
    font.setPointSize(30);
    window->label()->setFont(font);
    return window;
}

ArrowWindow *ShowFloatingArrow(const OverlayContext &context)
{
    ArrowWindow *arrow = CreateArrow(context, QStringLiteral("arrow_w"));
    yieldInCommand();
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1024 by 768 area is assumed. The top-left corner goes 1200 by 800
    // twips up and left of the area's centre: on a 1920-pixel-wide screen, x is 960 less
    // 1200/kTwipsPerPixel.
    const QSize area = screen ? screen->geometry().size() : QSize(1024, 768);
    arrow->move(area.width() / 2 - 1200 / kTwipsPerPixel, area.height() / 2 - 800 / kTwipsPerPixel);
    showTakingKeys(arrow);
    return arrow;
}

namespace {

void setArrowLabelsEnabled(bool enabled)
{
    // Hidden arrows count too. Numbered markers are skipped because they are not ArrowWindow.
    for (OverlayWindow *overlay : OpenOverlays())
        if (auto *arrow = qobject_cast<ArrowWindow *>(overlay))
            arrow->label()->setEnabled(enabled);
}

} // namespace

void DisableArrowLabels()
{
    setArrowLabelsEnabled(false);
}

void EnableArrowLabels()
{
    setArrowLabelsEnabled(true);
}

} // namespace qfm

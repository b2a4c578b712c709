/*
 * Builds the numbered marker: a square with a one-character label and a pointer, dragged and given
 * a popup menu by the overlay base. The direction, the rotation request, the colour word and a
 * saved position live in the shared AppState. load reads the direction from there, turns it when a
 * rotation was asked for and applies the shared colour; rotate sets the flag and reloads this same
 * window. m_context.app must be set, because load, ApplyColor and rotate use it unchecked.
 */
#include "overlays/frmNumber.h"

#include "core/AppState.h"
#include "core/Twips.h"
#include "core/windows/WindowProcedures.h"
#include "overlays/MarkerShape.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>

namespace qfm {

frmNumber::frmNumber(const OverlayContext &context) : OverlayWindow(context, QStringLiteral("frmNumber"))
{
    setFixedSize(1155 / kTwipsPerPixel, 1140 / kTwipsPerPixel);

    m_label1 = new QLabel(QStringLiteral("1"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(29, 23, 20, 29);
    m_label1->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(20.25);
    font.setBold(true);
    m_label1->setFont(font);
    m_label1->setAutoFillBackground(true);
    QPalette design = m_label1->palette();
    design.setColor(QPalette::Window, QColor(255, 0, 0));
    design.setColor(QPalette::WindowText, QColor(255, 255, 255));
    m_label1->setPalette(design);
    // A press on the number drags the marker like a press on its body.
    m_label1->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Fixed English captions: the marker is not translated.
    m_options = new QMenu(QStringLiteral("Options"), this);
    m_options->setObjectName(QStringLiteral("Options"));
    QAction *rotateItem = m_options->addAction(QStringLiteral("Rotate"));
    rotateItem->setObjectName(QStringLiteral("mnuRotate"));
    rotateItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    rotateItem->setShortcutContext(Qt::WidgetShortcut);  // shown only; the key handler acts
    QAction *closeItem = m_options->addAction(QStringLiteral("Close"));
    closeItem->setObjectName(QStringLiteral("Close"));
    closeItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    closeItem->setShortcutContext(Qt::WidgetShortcut);
    QAction *closeAllItem = m_options->addAction(QStringLiteral("Close All"));
    closeAllItem->setObjectName(QStringLiteral("CloseAll"));
    m_options->addSeparator()->setObjectName(QStringLiteral("mnuLine"));
    // The group makes the four colour items exclusive. Red is the first one added, so m_red holds
    // its item.
    auto *colours = new QActionGroup(this);
    static const struct {
        const char *item, *caption, *word;
    } kColours[] = {{"mnuRed", "Red", "red"},
                    {"mnuYellow", "Yellow", "yellow"},
                    {"mnuWhite", "White", "white"},
                    {"mnuBlack", "Black", "black"}};
    for (const auto &colour : kColours) {
        QAction *item = m_options->addAction(QString::fromLatin1(colour.caption));
        item->setObjectName(QString::fromLatin1(colour.item));
        item->setCheckable(true);
        colours->addAction(item);
        const QString word = QString::fromLatin1(colour.word);
        connect(item, &QAction::triggered, this, [this, word] { chooseColor(word); });
    }
    m_red = colours->actions().constFirst();
    m_red->setChecked(true);

    connect(rotateItem, &QAction::triggered, this, [this] { rotate(); });
    connect(closeItem, &QAction::triggered, this, [this] { unload(); });
    connect(closeAllItem, &QAction::triggered, this, [this] { closeAll(); });

    load();
}

void frmNumber::load()
{
    AppState &app = *m_context.app;
    // An empty shared direction starts as "u". When RotateArrow is set, the direction turns one
    // step and the flag is cleared, so later markers keep the new direction: "l" with the flag set
    // gives "u".
    if (app.NumArrowDir.isEmpty())
        app.NumArrowDir = QStringLiteral("u");
    if (app.RotateArrow) {
        app.NumArrowDir = NextMarkerDirection(app.NumArrowDir);
        app.RotateArrow = false;
    }
    m_direction = app.NumArrowDir;
    setShape(MarkerRegion(m_direction));
    // Every marker stays above the other windows, this one included.
    for (OverlayWindow *overlay : OpenOverlays())
        if (overlay->objectName() == QLatin1String("frmNumber"))
            overlay->raise();
    ApplyColor();
}

void frmNumber::ApplyColor()
{
    MarkerColors colors;
    // An unknown colour word keeps the current colours, which are red from construction.
    if (!MarkerColorsFor(m_context.app->ArrowColor, &colors))
        return;
    m_background = colors.background;
    QPalette palette = m_label1->palette();
    palette.setColor(QPalette::Window, colors.background);
    palette.setColor(QPalette::WindowText, colors.text);
    m_label1->setPalette(palette);
    // paintEvent fills the body with m_background, so the repaint carries the new colour beyond
    // the label.
    update();
}

void frmNumber::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
}

void frmNumber::rotate()
{
    AppState &app = *m_context.app;
    // The position is kept in twips in the shared state and turned back into pixels after the
    // reload.
    app.ArrowLeft = pos().x() * kTwipsPerPixel;
    app.ArrowTop = pos().y() * kTwipsPerPixel;
    const QString number = m_label1->text();
    hide();
    app.RotateArrow = true;
    // Loaded afresh: the colour ticks start again from Red.
    m_red->setChecked(true);
    load();
    m_label1->setText(number);
    move(app.ArrowLeft / kTwipsPerPixel, app.ArrowTop / kTwipsPerPixel);
    show();
    ApplyColor();
}

void frmNumber::chooseColor(const QString &word)
{
    const QList<QAction *> items = m_options->actions();
    for (QAction *item : items)
        if (item->isCheckable())
            item->setChecked(item->objectName().compare(QLatin1String("mnu") + word, Qt::CaseInsensitive) == 0);
    m_context.app->ArrowColor = word;
    ApplyColor();
}

void frmNumber::closeAll()
{
    // Only markers are closed; arrows stay open. The list is taken before any marker goes.
    const QList<OverlayWindow *> overlays = OpenOverlays();
    for (OverlayWindow *overlay : overlays)
        if (overlay->objectName() == QLatin1String("frmNumber"))
            overlay->unload();
    if (m_context.host)
        m_context.host->resetNumberCount();
}

void frmNumber::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // A key code from 48 to 59 that does not come from the keypad becomes the marker's single
    // character: key 7 (code 55) shows "7". The Ctrl check follows separately, and only the exact
    // Control modifier acts.
    if (key >= 48 && key <= 59 && !(event->modifiers() & Qt::KeypadModifier)) {
        m_label1->setText(QString(QChar(key)));
        m_label1->repaint();
    }
    if (event->modifiers() != Qt::ControlModifier)
        return;
    if (key == Qt::Key_R)
        rotate();
    else if (key == Qt::Key_X)
        unload();
}

frmNumber *ShowFloatingNumber(const OverlayContext &context, int count)
{
    auto *marker = new frmNumber(context);
    // From 10 upward the label keeps the "1" set in the constructor.
    if (count < 10)
        marker->label()->setText(QString::number(count));
    CenterForm(marker);
    marker->show();
    return marker;
}

} // namespace qfm

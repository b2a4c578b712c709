/*
 * Lays out and drives the main window's client area: the left frames and tree, a draggable
 * splitter, the address box and the browser page. Positions are computed in twips by MainLayout
 * and converted to pixels here. Resize and show events, setTreeView and a splitter release all go
 * through SizeControls, which does nothing while the window is hidden or minimized and stores the
 * splitter position the layout returns. The event filter runs the splitter drag as press, move and
 * release, and turns Enter in the address box into a navigation.
 */
#include "mainwin/MainPane.h"

#include "core/Twips.h"
#include "mainwin/IBrowserPane.h"
#include "mainwin/clsBrowserEvents.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStatusBar>

#include <cmath>

namespace qfm {

namespace {

int toTwips(int pixels)
{
    return pixels * kTwipsPerPixel;
}

// Pixels to twips is an exact multiply, but this direction rounds to the nearest pixel, so a value
// in twips may not survive a round trip unchanged.
int toPixels(int twips)
{
    return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

QRect toPixels(const QRect &twips)
{
    // Each of the four values is rounded on its own, so the right edge can land a pixel away from
    // converting x plus width.
    return QRect(toPixels(twips.x()), toPixels(twips.y()), toPixels(twips.width()),
                 toPixels(twips.height()));
}

} // namespace

MainPane::MainPane(IBrowserPane &browser, clsBrowserEvents &events, QWidget *parent)
    : QWidget(parent), m_browser(browser), m_events(events)
{
    setObjectName(QStringLiteral("MainPane"));
    setMinimumWidth(toPixels(MainLayout::kMinimumWindowWidth));

    m_frameLeft = new QFrame(this);
    m_frameLeft->setObjectName(QStringLiteral("frameLeft"));
    m_frame2 = new QFrame(m_frameLeft);
    m_frame2->setObjectName(QStringLiteral("Frame2"));

    m_splitter = new QWidget(this);
    m_splitter->setObjectName(QStringLiteral("imgSplitter"));
    m_splitter->setCursor(Qt::SplitHCursor);
    // The splitter has no behavior of its own; the pane handles all of its mouse events in
    // eventFilter.
    m_splitter->installEventFilter(this);

    m_addressBar = new QWidget(this);
    m_addressBar->setObjectName(QStringLiteral("Picture1"));
    m_address = new QComboBox(m_addressBar);
    m_address->setObjectName(QStringLiteral("cboAddress"));
    m_address->setEditable(true);
    // The list holds the addresses others put there; what is typed stays
    // out of it.
    m_address->setInsertPolicy(QComboBox::NoInsert);
    // The keys typed into the box reach the box first (its text field
    // takes them through it), so Enter is caught there.
    m_address->installEventFilter(this);
    m_address->lineEdit()->installEventFilter(this);
    // Picking an entry from the drop-down navigates through textActivated; typed text with Enter
    // goes through the event filter instead.
    connect(m_address, &QComboBox::textActivated, &m_events, &clsBrowserEvents::navigateToAddress);
    // Each address the events object reports is written into the box's edit text.
    connect(&m_events, &clsBrowserEvents::addressChanged, m_address, &QComboBox::setEditText);

    QWidget *page = m_browser.widget();
    // The browser's widget is reparented so SizeControls can place it in the pane's coordinates.
    page->setParent(this);
    page->show();

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("sbStatusBar"));
    // The status bar starts hidden, so SizeControls treats it as not visible and gives it no
    // geometry.
    m_statusBar->hide();

    // Shown over everything while the splitter is dragged.
    m_dragBar = new QFrame(this);
    m_dragBar->setObjectName(QStringLiteral("picSplitter"));
    m_dragBar->setAutoFillBackground(true);
    m_dragBar->setBackgroundRole(QPalette::Dark);
    m_dragBar->hide();
}

MainPane::~MainPane() = default;

void MainPane::setTreeView(QWidget *tree)
{
    m_tree = tree;
    // A null tree only clears the stored pointer; m_tree is a QPointer, so it also reads null once
    // the tree widget is deleted.
    if (!tree)
        return;
    tree->setParent(this);
    tree->show();
    // The tree covers the left frames and leaves the splitter reachable.
    m_frameLeft->lower();
    m_splitter->raise();
    // Lays out again at the current splitter so the new tree gets its rectangle; this does nothing
    // until the window is shown.
    SizeControls(m_splitterX);
}

bool MainPane::windowShown() const
{
    const QWidget *top = window();
    // A minimized top-level window still reports itself visible, hence the separate check.
    return top->isVisible() && !top->isMinimized();
}

int MainPane::splitterPosition() const
{
    return m_splitterX;
}

void MainPane::SizeControls(int splitterX)
{
    if (!windowShown())
        return;
    MainLayout::Input in;
    in.windowWidth = toTwips(width());
    in.innerHeight = toTwips(height());
    in.splitterX = splitterX;
    in.statusBarVisible = !m_statusBar->isHidden();
    // Heights come from size hints, so the layout reserves the space the status bar and combo box
    // ask for.
    in.statusBarHeight = toTwips(m_statusBar->sizeHint().height());
    in.addressHeight = toTwips(m_address->sizeHint().height());
    const MainLayout::Rects r = MainLayout::SizeControls(in);

    // The returned position is kept, not the one asked for, so later relayouts and
    // splitterPosition use it.
    m_splitterX = r.splitterX;
    if (m_tree)
        m_tree->setGeometry(toPixels(r.tree));
    m_frameLeft->setGeometry(toPixels(r.frameLeft));
    m_frame2->setGeometry(toPixels(r.frame2));
    m_splitter->setGeometry(toPixels(r.splitter));
    m_browser.widget()->setGeometry(toPixels(r.browser));
    m_addressBar->setGeometry(toPixels(r.addressBar));
    m_address->setGeometry(toPixels(r.address));
    if (in.statusBarVisible)
        m_statusBar->setGeometry(toPixels(r.statusBar));
}

void MainPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    SizeControls(m_splitterX);
}

void MainPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    SizeControls(m_splitterX);
}

void MainPane::splitterPressed()
{
    const QRect grip = m_splitter->geometry();
    // The drag bar starts over the grip, with the width MainLayout derives from the grip's width.
    m_dragBar->setGeometry(grip.x(), grip.y(),
                           toPixels(MainLayout::dragBarWidth(toTwips(grip.width()))),
                           grip.height());
    m_dragBar->raise();
    m_dragBar->show();
    m_splitterMoving = true;
}

void MainPane::splitterDragged(int xTwips)
{
    if (!m_splitterMoving)
        return;
    // xTwips is relative to the splitter widget, so dragBarLeft gets the splitter's left edge,
    // this offset and the pane width to find the bar's left edge.
    const int left = MainLayout::dragBarLeft(toTwips(m_splitter->x()), xTwips, toTwips(width()));
    m_dragBar->move(toPixels(left), m_dragBar->y());
}

void MainPane::splitterReleased()
{
    if (!m_splitterMoving)
        return;
    // The bar's left edge, back in twips, becomes the new splitter position.
    SizeControls(toTwips(m_dragBar->x()));
    m_dragBar->hide();
    m_splitterMoving = false;
}

bool MainPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_splitter) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            splitterPressed();
            // Returning true consumes the event, so the splitter widget never sees these mouse
            // events.
            return true;
        case QEvent::MouseMove:
            splitterDragged(toTwips(static_cast<QMouseEvent *>(event)->position().toPoint().x()));
            return true;
        case QEvent::MouseButtonRelease:
            splitterReleased();
            return true;
        default:
            break;
        }
    } else if ((watched == m_address || watched == m_address->lineEdit()) &&
               event->type() == QEvent::KeyPress) {
        // Enter navigates and goes no further: the box neither adds the text
        // to its list nor reports it as a chosen entry.
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return and the keypad Enter both navigate with the box's current text.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_events.navigateToAddress(m_address->currentText());
            return true;
        }
    }
    // All other events and keys get the default handling.
    return QWidget::eventFilter(watched, event);
}

} // namespace qfm

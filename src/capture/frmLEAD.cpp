/*
 * The imaging window builds a scroll area holding a view that paints the LEAD1 picture and passes
 * its mouse events to the crop tool, plus a size panel that is hidden until a video page shows it.
 * The browser, once handed in, gets the same rectangle as the picture area, and only one of the
 * two is shown at a time. The constructor installs callbacks into the crop tool, the LEAD1 surface
 * and `ImagingSteps`. Each one goes through a QPointer or `this`, and the destructor clears them
 * all. Moves, the video size button and a dropped single local file are passed on to
 * `ImagingSteps`.
 */
#include "capture/frmLEAD.h"

#include "capture/CropTool.h"
#include "capture/IPageEditorHost.h"
#include "core/AppState.h"
#include "core/Twips.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace qfm {

namespace {

// The same grey is used for the view and for the scroll area's viewport, so the space around a
// small picture looks like the picture's ground.
const QColor kPictureGround(192, 192, 192);

// Shows one picture at its own size on a grey ground, with the crop
// tool's band; its mouse events go to the crop tool. It sits in a scroll
// area and is never smaller than its picture, so the whole picture can be
// reached and its own coordinates stay the picture's pixels however far it
// is scrolled.
class PictureView : public QWidget {
public:
    PictureView(const PictureSurface &picture, CropTool &crop, QScrollArea *area)
        : QWidget(area), m_picture(picture), m_crop(crop), m_area(area)
    {
        setAutoFillBackground(true);
        QPalette grey = palette();
        grey.setColor(QPalette::Window, kPictureGround);
        setPalette(grey);
    }

    // Called after every change of the picture.
    void pictureChanged()
    {
        // With a picture, the minimum size is the picture's size, so the resizable scroll area can
        // stretch the view but never shrink it below the image, and scroll bars appear instead.
        // Without a picture the view simply fills the viewport.
        setMinimumSize(m_picture.hasPicture() ? m_picture.size() : QSize(0, 0));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_picture.hasPicture())
            return;
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), m_picture.image());
        if (m_crop.regionFrameVisible()) {
            QPen pen(Qt::black, 1, Qt::DashLine);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // A 1-pixel pen draws a QRect one pixel wider and taller than the rect. Shrinking it
            // by one keeps the dashed frame on the region's own pixels: a 10x10 region at 0,0 is
            // outlined on pixels 0 to 9.
            painter.drawRect(m_crop.region().adjusted(0, 0, -1, -1));
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // The image is drawn at 0,0, so view coordinates are picture pixels and reach the crop
        // tool unchanged.
        m_crop.mouseDown(event->button(), event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const QPoint at = event->position().toPoint();
        // A band dragged past the window's edge scrolls the picture along.
        if (event->buttons() & Qt::LeftButton)
            m_area->ensureVisible(at.x(), at.y(), 1, 1);
        m_crop.mouseMove(event->buttons(), at);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        m_crop.mouseUp(event->button(), event->position().toPoint());
    }

private:
    // Held by reference: the surface and the crop tool are the window's, and the view only reads
    // them.
    const PictureSurface &m_picture;
    CropTool &m_crop;
    QScrollArea *m_area;
};

// Integer division truncates, so every twips measure rounds down to whole pixels.
int pixels(int twips)
{
    return twips / kTwipsPerPixel;
}

} // namespace

// Members are built in declaration order, so `m_steps` exists before the crop tool that is given
// it.
frmLEAD::frmLEAD(AppState &app, PagePictures &pictures, IPageEditorHost &editor,
                 ICaptureService &capture, QWidget *parent)
    : QWidget(parent, Qt::Window), m_steps(app, pictures, editor, capture),
      m_crop(std::make_unique<CropTool>(m_steps, editor)), m_editor(editor)
{
    setObjectName(QStringLiteral("frmLEAD"));
    setWindowTitle(app.GetLangText(QStringLiteral("Page Image")));
    setAcceptDrops(true);

    m_pictureArea = new QScrollArea(this);
    m_pictureArea->setObjectName(QStringLiteral("LEAD1Area"));
    m_pictureArea->setFrameShape(QFrame::NoFrame);
    QPalette ground = m_pictureArea->viewport()->palette();
    ground.setColor(QPalette::Window, kPictureGround);
    m_pictureArea->viewport()->setPalette(ground);
    auto *view = new PictureView(m_steps.pictures.LEAD1, *m_crop, m_pictureArea);
    view->setObjectName(QStringLiteral("LEAD1"));
    m_pictureArea->setWidget(view);
    // Resizable lets a small picture's view fill the viewport. The minimum size set in
    // `pictureChanged` keeps a large one scrollable.
    m_pictureArea->setWidgetResizable(true);
    m_picture = view;
    m_crop->setCropPointer = [this](bool cross) { setCropPointer(cross); };
    // The callbacks may outlive the view, so each one checks its QPointer before touching the
    // widget.
    m_crop->changed = [view = QPointer<QWidget>(m_picture)] {
        if (view)
            view->update();
    };
    m_steps.pictures.LEAD1.changed = [view = QPointer<PictureView>(view)] {
        if (view)
            view->pictureChanged();
    };
    // Lets `ImagingSteps` show or hide the picture area without going through this class.
    m_steps.setPictureVisible = [area = QPointer<QWidget>(m_pictureArea)](bool shown) {
        if (area)
            area->setVisible(shown);
    };

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("Picture1"));
    m_panel->setAutoFillBackground(true);
    QPalette light = m_panel->palette();
    light.setColor(QPalette::Window, QColor(224, 224, 224));
    m_panel->setPalette(light);
    auto *label1 = new QLabel(app.GetLangText(QStringLiteral("width")), m_panel);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->move(pixels(240), pixels(120));
    m_txtWidth = new QLineEdit(m_panel);
    m_txtWidth->setObjectName(QStringLiteral("txtWidth"));
    m_txtWidth->setGeometry(pixels(1320), pixels(75), pixels(615), pixels(285));
    auto *label2 = new QLabel(app.GetLangText(QStringLiteral("height")), m_panel);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->move(pixels(1920), pixels(120));
    m_txtHeight = new QLineEdit(m_panel);
    m_txtHeight->setObjectName(QStringLiteral("txtHeight"));
    m_txtHeight->setGeometry(pixels(3000), pixels(75), pixels(615), pixels(285));
    auto *apply = new QPushButton(app.GetLangText(QStringLiteral("apply")), m_panel);
    apply->setObjectName(QStringLiteral("Command1"));
    apply->setGeometry(pixels(4080), pixels(55), pixels(1095), pixels(345));
    connect(apply, &QPushButton::clicked, this,
            [this] { m_steps.applyVideoSize(m_txtWidth->text(), m_txtHeight->text()); });
    // While the panel is hidden, `layoutControls` puts the picture area at the top.
    m_panel->hide();

    // Form Load: as wide as the editor, not topmost.
    m_steps.formLoad();
    // The window takes the editor's width, kept at least 1 pixel, and is 5000 twips tall.
    resize(std::max(1, editor.editorFrame().width()), pixels(5000));
    layoutControls();
}

frmLEAD::~frmLEAD()
{
    m_crop->setCropPointer = nullptr;
    m_crop->changed = nullptr;
    m_steps.pictures.LEAD1.changed = nullptr;
    m_steps.setPictureVisible = nullptr;
}

// The browser is reparented and hidden, then laid out over the picture area's rectangle. Because
// `m_browser` is a QPointer, a browser deleted elsewhere is skipped afterwards.
void frmLEAD::setBrowserWidget(QWidget *browser)
{
    m_browser = browser;
    if (!browser)
        return;
    browser->setParent(this);
    browser->hide();
    layoutControls();
}

void frmLEAD::showWindow()
{
    show();
}

void frmLEAD::hideWindow()
{
    hide();
}

void frmLEAD::moveWindow(const QPoint &topLeft)
{
    move(topLeft);
}

void frmLEAD::resizeWindow(const QSize &size)
{
    resize(size);
}

// The unhook flag is cleared and drops are refused before the window closes.
void frmLEAD::unload()
{
    m_steps.flags.unhookFlag = false;
    setAcceptDrops(false);
    close();
}

void frmLEAD::setPictureVisible(bool visible)
{
    m_pictureArea->setVisible(visible);
}

QRect frmLEAD::region() const
{
    return m_crop->region();
}

bool frmLEAD::isPictureVisible() const
{
    // `isHidden` reflects only the area's own hide state, so the result holds even while the
    // window itself is not shown.
    return !m_pictureArea->isHidden();
}

void frmLEAD::setCropPointer(bool cross)
{
    if (cross)
        m_picture->setCursor(Qt::CrossCursor);
    else
        m_picture->unsetCursor();
}

// For a video page the two boxes take the page's media size and the browser replaces the picture
// below the panel.
void frmLEAD::showVideoPanel(const QString &width, const QString &height)
{
    m_txtWidth->setText(width);
    m_txtHeight->setText(height);
    m_panel->show();
    m_pictureArea->hide();
    if (m_browser)
        m_browser->show();
    layoutControls();
}

void frmLEAD::showPictureArea()
{
    m_panel->hide();
    if (m_browser)
        m_browser->hide();
    m_pictureArea->show();
    layoutControls();
}

void frmLEAD::setBrowserVisible(bool visible)
{
    if (m_browser)
        m_browser->setVisible(visible);
}

void frmLEAD::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // `ImagingSteps` gets the outer frame and whether the window is shown after every move.
    m_steps.windowMoved(frameGeometry(), isVisible());
}

void frmLEAD::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void frmLEAD::layoutControls()
{
    // The panel spans the full width and is 495 twips tall. When it is shown, the picture area
    // starts at 480 twips, overlapping the panel's lower 15 twips. The area leaves 250 twips at
    // the right and 150 at the bottom, never less than 1 pixel each way.
    m_panel->setGeometry(0, 0, width(), pixels(495));
    const int top = m_panel->isHidden() ? 0 : pixels(480);
    const QRect area(0, top, std::max(1, width() - pixels(250)),
                     std::max(1, height() - pixels(150)));
    m_pictureArea->setGeometry(area);
    if (m_browser)
        m_browser->setGeometry(area);
}

void frmLEAD::dragEnterEvent(QDragEnterEvent *event)
{
    // Only a drag of exactly one local file is accepted, so a drop arrives only for such a drag.
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.first().isLocalFile())
        event->acceptProposedAction();
}

void frmLEAD::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    m_steps.fileDropped(urls.first().toLocalFile());
}

} // namespace qfm

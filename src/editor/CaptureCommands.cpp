#include "editor/CaptureCommands.h"

#include "book/clsLab.h"
#include "capture/ICaptureService.h"
#include "capture/IImagingWindow.h"
#include "capture/IPageEditorHost.h"
#include "capture/PictureSurface.h"
#include "core/AppState.h"
#include "core/Procedures.h"
#include "editor/EditorToolbar.h"
#include "editor/PageEditorSession.h"
#include "platform/base/CommandWait.h"

namespace qfm {

namespace {

const QString kEmptyMarker = QStringLiteral("[Empty]");

} // namespace

CaptureCommands::CaptureCommands(CaptureCommandsContext context) : m_c(std::move(context))
{
}

CaptureCommands::~CaptureCommands()
{
    abandonAreaCapture();
}

void CaptureCommands::abandonAreaCapture()
{
    ++m_areaGeneration;
    if (!m_areaRunning)
        return;
    m_areaRunning = false;
    m_c.capture.cancelAreaCapture();
}

QString CaptureCommands::pagePictureName(int page)
{
    return QStringLiteral("pic") + PadTwoDigits(page) + QStringLiteral(".png");
}

void CaptureCommands::yield()
{
    yieldInCommand();
}

void CaptureCommands::stayOnTop()
{
    if (m_c.app.VidDisplay.AlwaysOnTop && m_c.stayOnTop)
        m_c.stayOnTop();
}

void CaptureCommands::repaint()
{
    if (m_c.repaint)
        m_c.repaint();
}

void CaptureCommands::showWindows()
{
    // The imaging window first: a window manager may give the keyboard to
    // the window it maps last, and the author types on in the editor.
    m_c.imaging.showWindow();
    m_c.editor.showEditor();
    focusEditor();
}

void CaptureCommands::focusEditor()
{
    if (m_c.windowsBack)
        m_c.windowsBack();
}

Status CaptureCommands::failed(const Status &status)
{
    // Never leave the author without the editor: the windows come back
    // whatever went wrong.
    showWindows();
    m_c.app.reporter->show(QStringLiteral("Error in snapshot: ") + status.message(), MessageReporter::Kind::Error);
    return status;
}

void CaptureCommands::captureEnded()
{
    m_capturing = false;
}

void CaptureCommands::screenshot()
{
    if (m_capturing)
        return;
    if (m_c.setArrowLabelsEnabled)
        m_c.setArrowLabelsEnabled(false);
    // The hot key while the area is being marked starts the marking again.
    if (m_c.app.OptArea || m_areaRunning) {
        startAreaCapture();
        return;
    }
    m_capturing = true;
    if (m_c.app.OptSnapNext)
        mnuSnapshotNext_Click();
    else
        mnuSnapshot_Click();
    captureEnded();
    m_c.editor.DisplayOldPic();
    if (m_c.setArrowLabelsEnabled)
        m_c.setArrowLabelsEnabled(true);
}

void CaptureCommands::screenshotNext()
{
    if (m_capturing)
        return;
    if (m_c.setArrowLabelsEnabled)
        m_c.setArrowLabelsEnabled(false);
    m_capturing = true;
    mnuSnapshotNext_Click();
    captureEnded();
    m_c.editor.DisplayOldPic();
    if (m_c.setArrowLabelsEnabled)
        m_c.setArrowLabelsEnabled(true);
}

void CaptureCommands::startAreaCapture()
{
    // A capture given up for a new one must not bring the windows back: its
    // answer carries an old number and is ignored.
    // The page on screen is stored first; with one of the editor page's
    // dialogs open nothing is captured (the author has been told why).
    if (!m_areaRunning && !m_c.session.storePage()) {
        if (m_c.setArrowLabelsEnabled)
            m_c.setArrowLabelsEnabled(true);
        return;
    }
    const int generation = ++m_areaGeneration;
    if (m_areaRunning)
        m_c.capture.cancelAreaCapture();
    m_c.capture.aboutToHideWindows();
    m_c.editor.hideEditor();
    m_c.imaging.hideWindow();
    if (!m_areaRunning)
        m_areaSnapNext = m_c.app.OptSnapNext;
    yield();
    m_areaRunning = true;
    const bool started = m_c.capture.startAreaCapture([this, generation](const QImage &picture) {
        if (generation != m_areaGeneration)
            return;
        m_areaRunning = false;
        finishAreaCapture(picture);
    });
    if (started)
        return;
    m_areaRunning = false;
    yield();
    showWindows();
    m_c.editor.DisplayOldPic();
    if (m_c.setArrowLabelsEnabled)
        m_c.setArrowLabelsEnabled(true);
    m_c.app.reporter->show(QStringLiteral("Error in snapshot: the area capture could not start."),
                           MessageReporter::Kind::Error);
}

void CaptureCommands::finishAreaCapture(const QImage &picture)
{
    // A command of the toolbar like the capture that started it: capture
    // keys pressed meanwhile wait for it to end. The overlay hands over its
    // picture from the event loop, where no command runs.
    if (!m_c.toolbar.runCommand([this, &picture] { areaCaptureDone(picture); }))
        areaCaptureDone(picture);
}

void CaptureCommands::areaCaptureDone(const QImage &picture)
{
    if (picture.isNull()) {
        // Given up (Escape, a click without a drag): nothing is written.
        showWindows();
        m_c.editor.DisplayOldPic();
    } else {
        m_capturing = true;
        m_c.imaging.LEAD1().setImage(picture);
        yield();
        FinishAreaSnapshot(m_areaSnapNext);
        // Saved or not, the page is shown again, so the working copy that
        // every picture edit starts from is the page's own picture.
        m_c.editor.DisplayOldPic();
        yield();
        captureEnded();
        repaint();
    }
    if (m_c.setArrowLabelsEnabled)
        m_c.setArrowLabelsEnabled(true);
}

void CaptureCommands::SetPictureComments()
{
    PictureSurface &picture = m_c.imaging.LEAD1();
    picture.setComment(0, m_c.book.CurrentSAuthor());
    picture.setComment(1, m_c.book.CurrentCopyright());
}

PageFields CaptureCommands::carriedFields()
{
    PageFields kept;
    kept.author = m_c.book.CurrentAuthor();
    kept.picBy = m_c.book.CurrentSAuthor();
    kept.authorEmail = m_c.book.CurrentAuthorEmail();
    kept.copyright = m_c.book.CurrentCopyright();
    kept.picLabel = m_c.book.currentPicLabel();
    return kept;
}

Status CaptureCommands::beforeSnapshot(QString &name, HideOrder order)
{
    if (!m_c.session.storePage())
        return Status::failure(QStringLiteral("A dialog of the page text is open."));
    m_c.session.EnableNavigation();
    stayOnTop();
    SetPictureComments();
    // The page names its new picture only once it has been written: a
    // capture that fails leaves the page as it was.
    name = pagePictureName(m_c.book.SlideIndex);
    m_c.capture.aboutToHideWindows();
    if (order == HideOrder::ImagingFirst) {
        m_c.imaging.hideWindow();
        m_c.editor.hideEditor();
    } else {
        m_c.editor.hideEditor();
        m_c.imaging.hideWindow();
    }
    yield();
    return Status::success();
}

Status CaptureCommands::snapAndName(const QString &name)
{
    clsLab &book = m_c.book;
    if (Status taken = m_c.capture.SnapAndSave(book.labPath(), name, QStringLiteral("png"),
                                               m_c.app.OptTop ? 1 : 0);
        !taken)
        return taken;
    return book.setCurrentPic(name);
}

Status CaptureCommands::mnuSnapshot_Click()
{
    QString name;
    if (Status ready = beforeSnapshot(name, HideOrder::ImagingFirst); !ready)
        return ready;
    if (const Status taken = snapAndName(name); !taken)
        return failed(taken);
    stayOnTop();
    m_c.imaging.setPictureVisible(true);
    showWindows();
    yield();
    stayOnTop();
    m_c.session.UpdateCaption();
    m_c.session.EnableNavigation();
    yield();
    repaint();
    return Status::success();
}

Status CaptureCommands::mnuSnapshotNext_Click()
{
    QString name;
    if (Status ready = beforeSnapshot(name, HideOrder::EditorFirst); !ready)
        return ready;
    const PageFields kept = carriedFields();
    if (Status back = windowsBack(snapAndName(name)); !back)
        return back;
    if (!m_c.app.OptSnapNext)
        return Status::success();
    return moveOn(kept);
}

Status CaptureCommands::FinishAreaSnapshot(bool snapNext)
{
    clsLab &book = m_c.book;
    if (!m_c.session.storePage()) {
        showWindows();
        return Status::failure(QStringLiteral("A dialog of the page text is open."));
    }
    m_c.session.EnableNavigation();
    const PageFields kept = carriedFields();
    SetPictureComments();
    const QString name = pagePictureName(book.SlideIndex);
    yield();
    Status saved = m_c.capture.processLEADImage(book.labPath(), name);
    if (saved)
        saved = book.setCurrentPic(name);
    if (Status back = windowsBack(saved); !back)
        return back;
    if (!snapNext)
        return Status::success();
    return moveOn(kept);
}

Status CaptureCommands::windowsBack(const Status &taken)
{
    if (!taken) {
        failed(taken);
        return taken;
    }
    stayOnTop();
    showWindows();
    yield();
    stayOnTop();
    return Status::success();
}

Status CaptureCommands::moveOn(const PageFields &kept)
{
    clsLab &book = m_c.book;
    const bool last = m_c.session.onLastPage();
    const Status moved = book.NextSlide();
    if (!moved && book.SlideIndex > book.MaxCount())
        return failed(moved);
    bool shown = false;
    if (!last) {
        shown = m_c.session.showText(book.CurrentText());
    } else {
        shown = m_c.session.showText(QString());
        yield();
        book.setCurrentText(QString());
        m_c.toolbar.setEnabled(QStringLiteral("next"), false);
    }
    yield();
    if (!shown) {
        // Reported; the window names the page the book now stands on, which
        // is not written to.
        m_c.session.UpdateCaption();
        m_c.session.EnableNavigation();
        repaint();
        return Status::failure(QStringLiteral("The next page was not shown in the editor."));
    }
    // Only what the new page leaves empty; keywords are not carried.
    if (book.CurrentAuthor() == kEmptyMarker)
        book.setCurrentAuthor(kept.author);
    if (book.CurrentSAuthor() == kEmptyMarker)
        book.setCurrentSAuthor(kept.picBy);
    if (book.CurrentCopyright() == kEmptyMarker)
        book.setCurrentCopyright(kept.copyright);
    if (book.CurrentAuthorEmail() == kEmptyMarker)
        book.setCurrentAuthorEmail(kept.authorEmail);
    if (book.currentPicLabel() == kEmptyMarker)
        book.setCurrentPicLabel(kept.picLabel);
    m_c.session.UpdateCaption();
    m_c.session.EnableNavigation();
    yield();
    repaint();
    return Status::success();
}

} // namespace qfm

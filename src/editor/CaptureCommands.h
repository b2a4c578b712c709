#pragma once

#include "editor/IPageEditorView.h"
#include "platform/base/Status.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <functional>

namespace qfm {

struct AppState;
class clsLab;
class EditorToolbar;
class ICaptureService;
class IImagingWindow;
class IPageEditorHost;
class PageEditorSession;

/// What the capture commands work with. The hooks may be empty.
struct CaptureCommandsContext {
    AppState &app;
    clsLab &book;
    PageEditorSession &session;
    EditorToolbar &toolbar;
    IPageEditorHost &editor;
    IImagingWindow &imaging;
    ICaptureService &capture;
    /// Enables or disables the labels of the arrows on the screen
    /// (disabled while a capture is taken).
    std::function<void(bool)> setArrowLabelsEnabled;
    /// Makes the editor topmost again (only called while the capture
    /// setting `AlwaysOnTop` is on).
    std::function<void()> stayOnTop;
    /// Repaints the editor window.
    std::function<void()> repaint;
    /// Once both windows are shown again after a capture: the editor takes
    /// the focus back into its text.
    std::function<void()> windowsBack;
};

/// The page editor's capture commands: the screenshot button (an area
/// capture, a capture followed by a move to the next page, or a plain
/// capture), the snapshot-then-next button, and the completion of an area
/// capture. The page picture is "pic" + the page number of at least two
/// digits + ".png" in the book folder.
///
/// Every command first stores what the author typed. The editor and the
/// imaging window are hidden while the picture is taken and always shown
/// again: after the picture, after a failure (which is reported as "Error in
/// snapshot: " and the reason) and after a cancelled area capture. A key
/// pressed in the editor before its windows hid acts after the capture; one
/// pressed while they are hidden belongs to the program that has the
/// keyboard then (the window manager gives it to a window below the editor,
/// which a picture of the top window takes). Once both windows are back the
/// editor takes the keyboard into the field that had it. The hot key during
/// an area capture starts it again.
/// One capture at a time: the commands and the completion of an area capture
/// run as commands of the toolbar, so a capture request while a picture is
/// taken or saved leaves the windows alone and waits for its turn there.
class CaptureCommands {
public:
    explicit CaptureCommands(CaptureCommandsContext context);
    /// Gives up an area capture that is still running.
    ~CaptureCommands();

    /// The page picture name of page `page`: pic01.png, pic12.png, pic100.png.
    static QString pagePictureName(int page);

    /// The screenshot button (also Shift+F10, Alt+S and the hot key).
    void screenshot();
    /// The snapshot-then-next button (also Shift+F11, Alt+P and Alt+X).
    void screenshotNext();

    /// Captures into the current page.
    Status mnuSnapshot_Click();
    /// Captures into the current page and, with `OptSnapNext`, moves on to
    /// the next page (appending one after the last), carrying the author,
    /// picture-by, copyright, e-mail and picture label into its empty fields.
    Status mnuSnapshotNext_Click();
    /// The end of an area capture: a null picture means it was given up.
    void areaCaptureDone(const QImage &picture);
    /// Saves the area picture now in `LEAD1` as the page picture; with
    /// `snapNext` moves on as the snapshot-then-next command does. The
    /// caller shows the page again afterwards, saved or not.
    Status FinishAreaSnapshot(bool snapNext);
    /// The picture's comments: 0 the page's picture-by, 1 its copyright.
    void SetPictureComments();

    /// True from the start of an area capture until it ended.
    bool isAreaCaptureRunning() const { return m_areaRunning; }
    /// Ends a running area capture without a picture and without showing
    /// the windows (the editor is closing).
    void abandonAreaCapture();

private:
    void startAreaCapture();
    void stayOnTop();
    void yield();
    void repaint();
    void showWindows();
    /// Which of the two windows a snapshot command hides first.
    enum class HideOrder { ImagingFirst, EditorFirst };
    /// What both snapshot commands do first: the page stored, the
    /// picture's comments set and the windows hidden in `order`; `name` is
    /// the name the page's picture will have.
    Status beforeSnapshot(QString &name, HideOrder order);
    /// Takes the picture and writes its files under `name`; the page
    /// names it only when that has succeeded.
    Status snapAndName(const QString &name);
    Status failed(const Status &status);
    /// After the picture: both windows shown (the editor puts them back
    /// where they stood); a failed picture is reported.
    Status windowsBack(const Status &taken);
    void focusEditor();
    void captureEnded();
    void finishAreaCapture(const QImage &picture);
    PageFields carriedFields();
    Status moveOn(const PageFields &kept);

    CaptureCommandsContext m_c;
    bool m_areaSnapNext = false;
    bool m_areaRunning = false;
    /// A picture is being taken or saved.
    bool m_capturing = false;
    int m_areaGeneration = 0;
};

} // namespace qfm

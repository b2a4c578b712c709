#pragma once

#include "capture/IPageEditorHost.h"
#include "editor/EditorPlacement.h"
#include "editor/IPageEditorView.h"
#include "editor/PageEditorSession.h"
#include "platform/web/PageRequestFilter.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QToolBar;

namespace qfm {

struct AppState;
class CaptureCommands;
class CaptureService;
class clsLab;
class EditorToolbar;
class frmLEAD;
class GlobalHotKey;
class IEditorMainHost;
class IClipboard;
class ICaptureService;
class IDesktop;
class IHtmlEditor;
class IFilePicker;
class IImagingWindow;
class IResizeDialog;
class IVideoPreview;
class PictureCommands;
struct PagePictures;

/// The page editor window: the toolbar, the page fields and the HTML editor
/// page, working on one book through `PageEditorSession`. One window at a
/// time; modeless. It holds the global hot key Ctrl+F11 from its load to its
/// close; its key table (Alt+S, Alt+N, ...) acts on keys pressed in its own
/// windows, wherever the focus is inside them. A key pressed while a capture
/// has both windows hidden belongs to the program that has the focus then.
/// After a command the keyboard goes back to the field that had it. The
/// imaging window `frmLEAD` stands below it and moves with it; both share
/// the page pictures with the capture service.
class frmTutorialEdit : public QMainWindow, public IPageEditorView, public IPageEditorHost {
    Q_OBJECT
public:
    /// Makes the HTML editor the window shows (the web engine page in the
    /// program, a fake in tests).
    using EditorFactory = std::function<std::unique_ptr<IHtmlEditor>(QWidget *parent)>;

    /// `book` and `host` must outlive the window. The window deletes itself
    /// when it has closed.
    frmTutorialEdit(AppState &app, clsLab &book, IEditorMainHost &host, const EditorFactory &editor = {},
                    PageEditorSession::Publisher publish = {});
    ~frmTutorialEdit() override;

    /// The load steps, before the window is shown. A failure has been
    /// reported ("frmTutorialEdit Load: "); the window then closes itself
    /// through the event loop.
    bool load();

    PageEditorSession &session() { return *m_session; }
    EditorToolbar &toolbar() { return *m_toolbar; }
    IHtmlEditor &htmlEditor() { return *m_editor; }
    /// The imaging window below the editor (`frmLEAD`).
    IImagingWindow &imagingWindow();
    frmLEAD &imagingForm() { return *m_lead; }
    /// The screen capture and page picture files of this editor.
    ICaptureService &captureService();
    CaptureCommands &captureCommands() { return *m_captureCommands; }
    /// The picture, video, arrow, marker, undo, crop and resize commands.
    PictureCommands &pictureCommands() { return *m_pictureCommands; }

    /// Shows the editor and, below it, the imaging window.
    void showWithImagingWindow();

    /// The close commands: Exit closes without a question; Finish publishes
    /// and closes.
    void mnuExit_Click();
    void mnuFinish_Click();

    // IPageEditorView
    void setCaption(const QString &caption) override;
    PageFields fields() const override;
    void showFields(const PageFields &fields) override;
    void showBookCopyright(const QString &text) override;
    void showGotoMenu(const QStringList &entries) override;
    void displayPicture() override;
    void hidePictureBrowser() override;
    void followInMainWindow(int page) override;
    void setBusy(bool busy) override;
    void closeWindow() override;

    // IPageEditorHost
    clsLab *CurrentLab() override { return &m_book; }
    QRect editorFrame() const override { return frameGeometry(); }
    void moveEditor(const QPoint &topLeft) override { move(topLeft); }
    bool isEditorVisible() const override { return isVisible(); }
    /// Shown again after a capture: both windows where they stood when the
    /// editor hid, fitted to the screen.
    void showEditor() override;
    /// Remembers where both windows stand, then hides the editor.
    void hideEditor() override;
    bool moveOKFlag() const override { return m_moveOKFlag; }
    void setMoveOKFlag(bool value) override { m_moveOKFlag = value; }
    QString picLabelText() const override;
    void setTitleText(const QString &title) override;
    void txtCopyright_Validate() override;
    void setUndoEnabled(bool enabled) override;
    void DisplayOldPic() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildImaging();
    void placeImagingWindow();
    /// The part of the screen the editor stands on that windows may take.
    QRect screenArea() const;
    /// Puts both windows at `frames` made to fit the screen; `decoration` is
    /// what the window manager's frame adds to a window's size (the same for
    /// both: a hidden window's own frame is not known).
    void placeOnScreen(const EditorFrames &frames, const QSize &decoration);
    /// The smallest frames of both windows.
    EditorMinimumSizes minimumFrames(const QSize &decoration) const;
    /// Puts each window back at the place it was shown again at as soon as
    /// it shows on the screen; the imaging window goes below the editor.
    void placeOnceMapped();
    /// Until both windows show on the screen, neither follows the other's
    /// moves.
    void startMapping();
    bool mapping() const { return m_placesAfterMapping.has_value(); }
    /// The windows follow each other's moves again.
    void endMapping();
    /// Where both windows stand now, in frames like the editor's.
    EditorFrames currentFrames() const;
    /// After a capture: the editor active with the keyboard in the field
    /// that had it.
    void focusText();
    /// Remembers `now` when it is one of the fields the author types in
    /// (the page fields and the page's text).
    void noteTypingField(QWidget *now);
    /// Gives the keyboard back to the field the author last typed in, or to
    /// the page's text when there was none.
    void focusTypingField();
    void stayOnTop();
    IVideoPreview *videoBrowser();
    /// What the editor's web views reach: the program folder and the book's
    /// shelf, and web pages only for the video preview (a provider's
    /// player).
    PageAccess pageAccess(bool webPages) const;
    void wireCommands();
    void grabHotKey();
    /// The editor's own top-level windows: this one and the imaging window.
    bool isEditorWindow(const QWindow *window) const;
    void unload();
    /// Acts on a close that arrived while a command ran.
    void closePutOff();

    AppState &m_app;
    clsLab &m_book;
    IEditorMainHost &m_host;
    std::unique_ptr<IHtmlEditor> m_editor;
    EditorToolbar *m_toolbar = nullptr;
    std::unique_ptr<PageEditorSession> m_session;
    GlobalHotKey *m_hotKey = nullptr;
    QToolBar *asxToolbar1 = nullptr;
    QLineEdit *txtTitle = nullptr;
    QLineEdit *txtAuthor = nullptr;
    QLineEdit *txtAuthorEmail = nullptr;
    QLineEdit *txtPicBy = nullptr;
    QLineEdit *txtCopyright = nullptr;
    QLineEdit *txtPicLabel = nullptr;
    QLineEdit *txtKeywords = nullptr;
    QStringList m_gotoMenu;
    /// The field the author last had the keyboard in.
    QPointer<QWidget> m_typingField;
    /// The typing field is to get the keyboard once the window is active.
    bool m_focusOnActivation = false;
    std::unique_ptr<PagePictures> m_pictures;
    std::unique_ptr<IDesktop> m_desktop;
    std::unique_ptr<IClipboard> m_clipboard;
    std::unique_ptr<CaptureService> m_captureService;
    std::unique_ptr<frmLEAD> m_lead;
    std::unique_ptr<IVideoPreview> m_video;
    std::unique_ptr<CaptureCommands> m_captureCommands;
    std::unique_ptr<IFilePicker> m_files;
    std::unique_ptr<IResizeDialog> m_resizeDialog;
    std::unique_ptr<PictureCommands> m_pictureCommands;
    bool m_moveOKFlag = true;
    bool m_closingByCode = false;
    enum class PutOffClose { None, ByUser, ByCode };
    PutOffClose m_putOffClose = PutOffClose::None;
    bool m_unloaded = false;
    bool m_hotKeyReported = false;
    /// Where the windows stood when a capture hid them.
    std::optional<EditorFrames> m_keptPlaces;
    QSize m_keptDecoration;
    /// Where the editor's inside stood within its frame.
    QPoint m_keptBorder;
    /// Where the windows go while they are being shown again after a capture.
    std::optional<EditorFrames> m_placesAfterMapping;
    /// Which of the two has not shown on the screen yet.
    bool m_editorMapping = false;
    bool m_imagingMapping = false;
    /// Where the editor's inside was sent once it showed, or moved since.
    QRect m_editorInnerAfterMapping;
    /// The first activation fits the windows again, now that the window
    /// manager's frames are known.
    bool m_fitOnActivation = false;
};

} // namespace qfm

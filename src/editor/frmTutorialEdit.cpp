#include "editor/frmTutorialEdit.h"

#include "book/clsLab.h"
#include "capture/CaptureService.h"
#include "capture/IClipboard.h"
#include "capture/IResizeDialog.h"
#include "capture/PagePictures.h"
#include "capture/WebVideoPreview.h"
#include "capture/frmLEAD.h"
#include "capture/frmVideoLinkSelect.h"
#include "core/AppState.h"
#include "core/Procedures.h"
#include "core/Twips.h"
#include "core/windows/FormTranslator.h"
#include "core/windows/QtFilePicker.h"
#include "editor/CaptureCommands.h"
#include "editor/EditorPageOptions.h"
#include "editor/EditorToolbar.h"
#include "editor/IEditorMainHost.h"
#include "editor/KeyTableFilter.h"
#include "editor/PageDisplay.h"
#include "editor/PictureCommands.h"
#include "editor/PressLine.h"
#include "editor/WebEngineHtmlEditor.h"
#include "overlays/ArrowWindow.h"
#include "overlays/OverlayStacking.h"
#include "platform/base/CommandWait.h"
#include "platform/fs/FileSys.h"
#include "platform/hotkey/GlobalHotKey.h"
#include "platform/screen/Desktop.h"
#include "publish/PublishBookOnShelf.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

namespace qfm {

namespace {

QLineEdit *field(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

frmTutorialEdit::frmTutorialEdit(AppState &app, clsLab &book, IEditorMainHost &host,
                                 const EditorFactory &editor, PageEditorSession::Publisher publish)
    : QMainWindow(nullptr), m_app(app), m_book(book), m_host(host)
{
    setObjectName(QStringLiteral("frmTutorialEdit"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (!publish)
        publish = [this](clsLab &lab) { return PublishBookOnShelf(m_app, lab); };

    asxToolbar1 = new QToolBar(this);
    asxToolbar1->setMovable(false);
    addToolBar(asxToolbar1);
    m_toolbar = new EditorToolbar(m_app, this);
    m_toolbar->build(asxToolbar1);
    connect(m_toolbar, &EditorToolbar::commandEnded, this, &frmTutorialEdit::closePutOff);
    // A command can take the keyboard from the field the author types in (a
    // page change replaces the text and its caret, a capture hides the
    // window): it goes back there once the command has ended.
    connect(m_toolbar, &EditorToolbar::commandEnded, this, [this] {
        if (isVisible() && !m_unloaded)
            focusTypingField();
    });

    auto *central = new QWidget(this);
    auto *strip = new QWidget(central);
    strip->setObjectName(QStringLiteral("Picture1"));
    txtTitle = field(strip, "txtTitle");
    txtAuthor = field(strip, "txtAuthor");
    txtAuthorEmail = field(strip, "txtAuthorEmail");
    txtPicBy = field(strip, "txtPicBy");
    txtCopyright = field(strip, "txtCopyright");
    txtPicLabel = field(strip, "txtPicLabel");
    txtKeywords = field(strip, "txtKeywords");
    auto *grid = new QGridLayout(strip);
    grid->setContentsMargins(4, 2, 4, 2);
    const auto add = [this, strip, grid](const char *id, QLineEdit *edit, int row, int column, int span) {
        auto *label = new QLabel(QLatin1String(id), strip);
        label->setBuddy(edit);
        grid->addWidget(label, row, column * 2);
        grid->addWidget(edit, row, column * 2 + 1, 1, span);
    };
    add("pgttl", txtTitle, 0, 0, 3);
    add("pgauth", txtAuthor, 1, 0, 1);
    add("pgmail", txtAuthorEmail, 1, 1, 1);
    add("pgpicby", txtPicBy, 2, 0, 1);
    add("pgcopy", txtCopyright, 2, 1, 1);
    add("pglabel", txtPicLabel, 3, 0, 1);
    add("pgkwd", txtKeywords, 3, 1, 1);

    m_editor = editor ? editor(central)
                      : std::make_unique<WebEngineHtmlEditor>(
                            FileSys::join(m_app.ProgramFolder, QStringLiteral("editor/minimal.htm")),
                            pageAccess(false), central);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    layout->addWidget(m_editor->widget(), 1);
    m_editor->widget()->installEventFilter(this);
    setCentralWidget(central);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { noteTypingField(now); });

    m_session = std::make_unique<PageEditorSession>(m_app, m_book, *m_editor, *m_toolbar, *this, std::move(publish));
    TranslateForm(this, m_app.LangTexts);
    resize(800, 560);
    buildImaging();
    wireCommands();
    KeepOverlaysAbove(this);
    KeepOverlaysAbove(m_lead.get());
}

frmTutorialEdit::~frmTutorialEdit()
{
    unload();
}

void frmTutorialEdit::buildImaging()
{
    // One set of page pictures, shared by the imaging window and the
    // capture service.
    m_pictures = std::make_unique<PagePictures>();
    m_desktop = createDesktop();
    m_clipboard = std::make_unique<SystemClipboard>();
    m_captureService = std::make_unique<CaptureService>(
        CaptureContext{m_app, *m_pictures, *m_desktop, *m_clipboard, [this] { return &m_book; }});
    m_lead = std::make_unique<frmLEAD>(m_app, *m_pictures, *this, *m_captureService);
    m_captureCommands = std::make_unique<CaptureCommands>(CaptureCommandsContext{
        m_app, m_book, *m_session, *m_toolbar, *this, *m_lead, *m_captureService,
        [](bool enabled) { enabled ? EnableArrowLabels() : DisableArrowLabels(); },
        [this] { stayOnTop(); }, [this] { repaint(); }, [this] { focusText(); }});
    m_files = std::make_unique<QtFilePicker>(this);
    m_resizeDialog = std::make_unique<ResizeDialogRunner>(m_app, this);
    m_pictureCommands = std::make_unique<PictureCommands>(
        PictureCommandContext{m_app, *this, *m_lead, *m_captureService, *m_files, *m_resizeDialog,
                              [this](const QString &pictureField) -> std::optional<MediaDescriptor> {
                                  frmVideoLinkSelect dialog(m_app, pictureField,
                                                            std::make_unique<WebVideoPreview>(pageAccess(true)), this);
                                  if (dialog.exec() != QDialog::Accepted)
                                      return std::nullopt;
                                  return MediaDescriptor{dialog.provider(), dialog.videoId(), {}, {}};
                              }});
}

IImagingWindow &frmTutorialEdit::imagingWindow()
{
    return *m_lead;
}

ICaptureService &frmTutorialEdit::captureService()
{
    return *m_captureService;
}

void frmTutorialEdit::showWithImagingWindow()
{
    // A display switched to a capture mode may be smaller than the windows.
    placeOnScreen(currentFrames(), frameGeometry().size() - size());
    m_fitOnActivation = true;
    show();
    placeImagingWindow();
    m_lead->showWindow();
    raise();
    activateWindow();
}

void frmTutorialEdit::placeImagingWindow()
{
    // While the windows are being mapped, their places are settled once
    // both show.
    if (!m_lead || mapping())
        return;
    const QRect frame = frameGeometry();
    m_lead->flags().moveOKFlag = false;
    m_lead->moveWindow(QPoint(frame.left(), frame.top() + frame.height()));
    m_lead->flags().moveOKFlag = true;
}

namespace {

// The smallest imaging window: a strip of the picture, in twips.
constexpr int kImagingMinimumTwips = 1500;

} // namespace

QRect frmTutorialEdit::screenArea() const
{
    const QScreen *on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!on)
        return {};
    QRect area = on->availableGeometry();
    // The toolkit may learn of a display switched for capturing only later.
    const clsVidDisplay &vid = m_app.VidDisplay;
    if (!vid.InInitialState && vid.pixelWidth > 0 && vid.pixelHeight > 0)
        area &= QRect(on->geometry().topLeft(), QSize(vid.pixelWidth, vid.pixelHeight));
    return area;
}

EditorFrames frmTutorialEdit::currentFrames() const
{
    const QRect editor = frameGeometry();
    const QPoint margin = geometry().topLeft() - editor.topLeft();
    return {editor, QRect(m_lead->geometry().topLeft() - margin, m_lead->size() + (editor.size() - size()))};
}

EditorMinimumSizes frmTutorialEdit::minimumFrames(const QSize &decoration) const
{
    const int imagingMinimum = kImagingMinimumTwips / kTwipsPerPixel;
    return {minimumSizeHint().expandedTo(minimumSize()) + decoration, QSize(imagingMinimum, imagingMinimum) + decoration};
}

void frmTutorialEdit::placeOnScreen(const EditorFrames &frames, const QSize &decoration)
{
    const QRect area = screenArea();
    if (area.isEmpty() || !m_lead)
        return;
    const EditorFrames fitted = FitEditorFrames(frames, area, minimumFrames(decoration));
    // Both are placed here: neither drags the other meanwhile.
    const bool wasMoveOK = m_moveOKFlag;
    const bool wasUnhooked = m_lead->flags().unhookFlag;
    m_moveOKFlag = false;
    m_lead->flags().unhookFlag = true;
    if (fitted.editor.size() - decoration != size())
        resize(fitted.editor.size() - decoration);
    move(fitted.editor.topLeft());
    if (fitted.imaging.size() - decoration != m_lead->size())
        m_lead->resizeWindow(fitted.imaging.size() - decoration);
    m_lead->moveWindow(fitted.imaging.topLeft());
    m_lead->flags().unhookFlag = wasUnhooked;
    m_moveOKFlag = wasMoveOK;
}

void frmTutorialEdit::hideEditor()
{
    if (mapping()) {
        // Hidden again before both windows showed: a window still being
        // mapped stands where the window manager put it, not where the
        // author had it.
        EditorFrames kept = *m_placesAfterMapping;
        if (!m_editorMapping && isVisible())
            kept.editor = frameGeometry();
        kept.imaging.moveTopLeft(kept.editor.bottomLeft() + QPoint(0, 1));
        m_keptPlaces = kept;
        endMapping();
    } else if (isVisible() && m_lead) {
        m_keptPlaces = currentFrames();
        m_keptDecoration = frameGeometry().size() - size();
        m_keptBorder = geometry().topLeft() - frameGeometry().topLeft();
    }
    hide();
}

void frmTutorialEdit::showEditor()
{
    if (m_keptPlaces && m_lead) {
        // Placed while still hidden, so the window manager maps both windows
        // where they stood. It may still put either at a place of its own
        // choice as it maps it, and the toolkit may place a hidden window by
        // a frame it has not learnt again yet: until a window shows, its
        // moves drag nothing, and once it shows it is put back.
        placeOnScreen(*m_keptPlaces, m_keptDecoration);
        m_placesAfterMapping = FitEditorFrames(*m_keptPlaces, screenArea(), minimumFrames(m_keptDecoration));
        m_keptPlaces.reset();
        startMapping();
    }
    show();
}

void frmTutorialEdit::startMapping()
{
    if (!m_lead)
        return;
    m_editorMapping = true;
    m_imagingMapping = true;
    m_lead->flags().unhookFlag = true;
    // Created now, so that the windows' exposure is seen.
    winId();
    m_lead->winId();
    if (QWindow *window = windowHandle())
        window->installEventFilter(this);
    if (QWindow *window = m_lead->windowHandle())
        window->installEventFilter(this);
}

void frmTutorialEdit::placeOnceMapped()
{
    if (!m_placesAfterMapping || m_unloaded || !m_lead)
        return;
    const auto shows = [](const QWidget &widget) {
        return widget.isVisible() && widget.windowHandle() && widget.windowHandle()->isExposed();
    };
    // Placed by the windows' inner rectangles and the frame they had when
    // the editor hid: the toolkit may not have learnt a newly mapped
    // window's frame yet, and a move by the frame would then land a frame's
    // width off.
    if (m_editorMapping && shows(*this)) {
        m_editorMapping = false;
        const QRect frame = m_placesAfterMapping->editor;
        const QRect inner(frame.topLeft() + m_keptBorder, frame.size() - m_keptDecoration);
        if (geometry() != inner)
            setGeometry(inner);
        m_editorInnerAfterMapping = inner;
    }
    // A window that is not to show again does not hold up the other.
    if (m_imagingMapping && (shows(*m_lead) || !m_lead->isVisible()))
        m_imagingMapping = false;
    if (m_editorMapping || m_imagingMapping)
        return;
    // Below where the editor was sent, or where the author has moved it
    // since it showed: every move of the imaging window brings the editor
    // above it, so it must not go by a place the editor is leaving.
    const QRect editor = m_editorInnerAfterMapping;
    const QSize imagingSize = m_lead->size();
    endMapping();
    m_lead->flags().moveOKFlag = false;
    m_lead->setGeometry(QRect(QPoint(editor.left(), editor.bottom() + 1 + m_keptDecoration.height()), imagingSize));
    m_lead->flags().moveOKFlag = true;
}

void frmTutorialEdit::endMapping()
{
    m_placesAfterMapping.reset();
    m_editorMapping = false;
    m_imagingMapping = false;
    if (!m_lead)
        return;
    m_lead->flags().unhookFlag = false;
    if (QWindow *window = windowHandle())
        window->removeEventFilter(this);
    if (QWindow *window = m_lead->windowHandle())
        window->removeEventFilter(this);
}

void frmTutorialEdit::focusText()
{
    if (!isVisible() || m_unloaded)
        return;
    raise();
    RaiseOverlays();
    activateWindow();
    focusTypingField();
}

void frmTutorialEdit::noteTypingField(QWidget *now)
{
    // Only where the author puts it: while a command runs or the window is
    // hidden, the toolkit moves the focus on its own (a hidden window's
    // focus passes to its next field). A click into a field of a window not
    // yet active is the author's.
    if (!now || m_unloaded || !m_editor || m_toolbar->isCommandRunning() || !isVisible())
        return;
    QWidget *text = m_editor->widget();
    if (text && (now == text || text->isAncestorOf(now))) {
        m_typingField = text;
        return;
    }
    for (QLineEdit *field :
         {txtTitle, txtAuthor, txtAuthorEmail, txtPicBy, txtCopyright, txtPicLabel, txtKeywords})
        if (now == field)
            m_typingField = field;
}

void frmTutorialEdit::focusTypingField()
{
    QWidget *text = m_editor->widget();
    QWidget *field = m_typingField && m_typingField->isEnabled() ? m_typingField.data() : text;
    if (!field)
        return;
    // A window not yet active gets the field again when it is: its
    // activation may hand the focus to its first field.
    m_focusOnActivation = !isActiveWindow();
    // A window that is not active keeps the field for when it is: the
    // keyboard is not taken from another program.
    if (field == text)
        m_editor->focusText();
    else
        field->setFocus(Qt::OtherFocusReason);
}

void frmTutorialEdit::stayOnTop()
{
    if (!(windowFlags() & Qt::WindowStaysOnTopHint)) {
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (shown)
            show();
    }
    raise();
    RaiseOverlays();
}

IVideoPreview *frmTutorialEdit::videoBrowser()
{
    // Made for the first video page only: most books have none.
    if (!m_video) {
        m_video = std::make_unique<WebVideoPreview>(pageAccess(true));
        m_video->widget()->setObjectName(QStringLiteral("WebBrowser1"));
        m_lead->setBrowserWidget(m_video->widget());
    }
    return m_video.get();
}

PageAccess frmTutorialEdit::pageAccess(bool webPages) const
{
    PageAccess access;
    access.webPages = webPages;
    // Asked at each request: the book may move to another shelf meanwhile.
    access.localFolders = [this] { return QStringList{m_app.ProgramFolder, m_book.TopDir}; };
    return access;
}

QString frmTutorialEdit::picLabelText() const
{
    return txtPicLabel->text();
}

void frmTutorialEdit::setTitleText(const QString &title)
{
    txtTitle->setText(title);
}

void frmTutorialEdit::txtCopyright_Validate()
{
    m_session->txtCopyright_Validate();
}

void frmTutorialEdit::setUndoEnabled(bool enabled)
{
    m_toolbar->setEnabled(QStringLiteral("undo"), enabled);
}

void frmTutorialEdit::DisplayOldPic()
{
    if (!m_lead || m_unloaded)
        return;
    const Status shown = qfm::DisplayOldPic({m_app, m_book, *m_lead, *this, [this] { return videoBrowser(); }});
    if (!shown)
        m_app.reporter->show(QStringLiteral("Display Pic: ") + shown.message(), MessageReporter::Kind::Error);
}


void frmTutorialEdit::wireCommands()
{
    EditorToolbar &t = *m_toolbar;
    PageEditorSession &s = *m_session;
    t.setHandler(QStringLiteral("next"), [this, &s] {
        s.mnuNext_Click();
        displayPicture();
    });
    t.setHandler(QStringLiteral("prev"), [this, &s] {
        s.mnuPrev_Click();
        yieldInCommand();
        displayPicture();
    });
    t.setHandler(QStringLiteral("insert"), [&s] { s.mnuInsSlide_Click(); });
    t.setHandler(QStringLiteral("delete"), [&s] { s.mnuDelSlide_Click(); });
    t.setHandler(QStringLiteral("finish"), [this] {
        hidePictureBrowser();
        yieldInCommand();
        mnuFinish_Click();
    });
    t.setGotoHandler([&s](int index) { s.mnuSlide_Click(index); });
    CaptureCommands &capture = *m_captureCommands;
    t.setHandler(QStringLiteral("screenshot"), [&capture] { capture.screenshot(); });
    t.setHandler(QStringLiteral("screenshotnext"), [&capture] { capture.screenshotNext(); });
    m_pictureCommands->registerOn(t);

    // A held key may move on among the pages there are, but adds, deletes
    // or replaces nothing more than its first press did: Next on the last
    // page appends one.
    t.setRepeatRule(QStringLiteral("prev"), [] { return true; });
    t.setRepeatRule(QStringLiteral("next"), [&s] { return !s.onLastPage(); });
    // The key table acts wherever the focus was in the editor's windows when
    // the key was pressed, the editor page included; a disabled button's key
    // does nothing.
    new KeyTableFilter(*this, [this](const QWindow *window) { return isEditorWindow(window); }, t);
}

bool frmTutorialEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Acted on once the window has taken the exposure in.
    if (event->type() == QEvent::Expose && mapping())
        QMetaObject::invokeMethod(this, [this] { placeOnceMapped(); }, Qt::QueuedConnection);
    // The editor page takes the height its view was given by the layout,
    // which the window's own resize has not passed on yet.
    if (event->type() == QEvent::Resize && m_editor && watched == m_editor->widget())
        m_editor->setHeight(m_editor->widget()->height());
    return QMainWindow::eventFilter(watched, event);
}

bool frmTutorialEdit::load()
{
    if (QWidget *main = QApplication::activeWindow(); main && main != this)
        setWindowIcon(main->windowIcon());
    // The main window is hidden while the editor is open, and the editor
    // may stay above every other window: messages stand above the editor.
    m_app.reporter->setOwnerWindow(this);
    // A box's event loop reads the hot key like any other: the capture
    // waits for the box's answer, as it waits for a command.
    m_app.reporter->setBoxWatcher([toolbar = QPointer<EditorToolbar>(m_toolbar)](bool up) {
        if (toolbar)
            toolbar->messageBox(up);
    });
    m_host.setProgramOptionsEnabled(false);
    // The capture setting `captureAlwaysOnTop`: the editor stays above other
    // windows.
    if (m_app.VidDisplay.AlwaysOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A capture takes a bitmap from the clipboard when one is there: start
    // without one.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->clear();
    IHtmlEditor::PageOptions options = editorPageOptions(m_app, m_book.TopDir);
    const Status loaded = m_session->load(options);
    if (!loaded) {
        m_app.reporter->show(QStringLiteral("frmTutorialEdit Load: ") + loaded.message(),
                             MessageReporter::Kind::Error);
        closeWindow();
        return false;
    }
    grabHotKey();
    return true;
}

void frmTutorialEdit::grabHotKey()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    m_hotKey = new GlobalHotKey(this);
    if (!m_hotKey->grabControlFunctionKey(11)) {
        // Reported once per run; the toolbar still captures.
        static bool reported = false;
        if (!reported) {
            reported = true;
            m_app.reporter->show(m_app.LangTexts.formatLangText(QStringLiteral("hotkey"), m_hotKey->failure()),
                                 MessageReporter::Kind::Warning);
        }
        return;
    }
    connect(m_hotKey, &GlobalHotKey::pressed, m_toolbar,
            [toolbar = m_toolbar](quint32 time) { toolbar->hotKey(PressLine::timeOf(time)); });
}

bool frmTutorialEdit::isEditorWindow(const QWindow *window) const
{
    return window && (window == windowHandle() || (m_lead && window == m_lead->windowHandle()));
}

void frmTutorialEdit::mnuExit_Click()
{
    closeWindow();
}

void frmTutorialEdit::mnuFinish_Click()
{
    m_session->mnuFinish_Click();
}

void frmTutorialEdit::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

PageFields frmTutorialEdit::fields() const
{
    return {txtTitle->text(),     txtAuthor->text(),   txtAuthorEmail->text(), txtPicBy->text(),
            txtCopyright->text(), txtPicLabel->text(), txtKeywords->text()};
}

void frmTutorialEdit::showFields(const PageFields &fields)
{
    txtTitle->setText(fields.title);
    txtAuthor->setText(fields.author);
    txtAuthorEmail->setText(fields.authorEmail);
    txtPicBy->setText(fields.picBy);
    txtCopyright->setText(fields.copyright);
    txtPicLabel->setText(fields.picLabel);
    txtKeywords->setText(fields.keywords);
}

void frmTutorialEdit::showBookCopyright(const QString &text)
{
    txtCopyright->setText(text);
    txtCopyright->setEnabled(false);
}

void frmTutorialEdit::showGotoMenu(const QStringList &entries)
{
    m_gotoMenu = entries;
}

void frmTutorialEdit::displayPicture()
{
    DisplayOldPic();
}

void frmTutorialEdit::hidePictureBrowser()
{
    if (m_lead)
        m_lead->setBrowserVisible(false);
}

void frmTutorialEdit::followInMainWindow(int page)
{
    if (!m_host.isMainWindowVisible())
        return;
    m_host.showPageInMainWindow(m_book.labPath() + QStringLiteral("slide") + PadTwoDigits(page) +
                                QStringLiteral(".htm"));
}

void frmTutorialEdit::setBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void frmTutorialEdit::closeWindow()
{
    // A close by code always goes through: nothing the author pressed
    // meanwhile acts on the book any more.
    m_toolbar->endCommands();
    // Never inside the command that asks: the window may be deleted when it
    // closes.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_closingByCode = true;
            close();
        },
        Qt::QueuedConnection);
}

void frmTutorialEdit::closeEvent(QCloseEvent *event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    const bool byCode = m_closingByCode;
    m_closingByCode = false;
    // The close question is a command of its own; a close that arrives
    // while a command runs (from the loop of a message box or dialog it
    // shows) waits until that command has ended, so that no command loses
    // its window or book half-way.
    bool mayClose = byCode;
    if (!m_toolbar->runCommand([this, &mayClose] {
            if (!mayClose)
                mayClose = m_session->closeBoxRequested();
            // The book is saved: presses kept meanwhile (the hot key) must
            // not act on it once this command ends.
            if (mayClose)
                m_toolbar->endCommands();
        })) {
        if (m_putOffClose != PutOffClose::ByCode)
            m_putOffClose = byCode ? PutOffClose::ByCode : PutOffClose::ByUser;
        event->ignore();
        return;
    }
    if (!mayClose) {
        event->ignore();
        return;
    }
    event->accept();
    unload();
}

void frmTutorialEdit::closePutOff()
{
    const PutOffClose putOff = m_putOffClose;
    m_putOffClose = PutOffClose::None;
    if (putOff == PutOffClose::ByCode)
        closeWindow();
    else if (putOff == PutOffClose::ByUser)
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void frmTutorialEdit::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible() && !m_unloaded)
        placeImagingWindow();
}

void frmTutorialEdit::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // Once the editor has shown, its moves are the ones asked for since.
    if (mapping() && !m_editorMapping)
        m_editorInnerAfterMapping = geometry();
    // The imaging window follows; its own move handler clears our flag
    // while it moves us, so a move never bounces back.
    if (!m_moveOKFlag || !m_lead || m_lead->flags().unhookFlag || !isVisible() || m_unloaded)
        return;
    placeImagingWindow();
}

void frmTutorialEdit::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // An activation that arrives after a capture hid the editor must not
    // bring the imaging window back into the picture.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !isVisible() || m_unloaded || !m_lead)
        return;
    if (m_fitOnActivation && !m_editorMapping && frameGeometry() != geometry()) {
        m_fitOnActivation = false;
        placeOnScreen(currentFrames(), frameGeometry().size() - size());
    }
    placeImagingWindow();
    if (!m_lead->isWindowVisible())
        m_lead->showWindow();
    if (m_focusOnActivation)
        focusTypingField();
}

void frmTutorialEdit::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_app.reporter->setOwnerWindow(nullptr);
    m_app.reporter->setBoxWatcher({});
    if (m_hotKey)
        m_hotKey->release();
    if (m_captureCommands)
        m_captureCommands->abandonAreaCapture();
    if (m_lead) {
        m_lead->setBrowserVisible(false);
        m_lead->hideWindow();
    }
    m_host.setProgramOptionsEnabled(true);
    if (m_lead)
        m_lead->unload();
    m_pictureCommands->Unload_Arrows();
    // A display switched for capturing goes back as the editor closes.
    if (!m_app.VidDisplay.InInitialState)
        m_app.VidDisplay.ChangeToDefault(*m_app.reporter);
    m_host.editorClosed(m_book);
}

} // namespace qfm

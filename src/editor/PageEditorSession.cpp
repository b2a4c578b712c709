#include "editor/PageEditorSession.h"

#include "book/clsLab.h"
#include "core/AppState.h"
#include "core/Procedures.h"
#include "editor/EditorToolbar.h"
#include "editor/NavigationState.h"
#include "editor/PageTitle.h"
#include "platform/base/CommandWait.h"
#include "platform/fs/FileSys.h"
#include "platform/xml/InertHtml.h"

namespace qfm {

namespace {

const QString kEmptyMarker = QStringLiteral("[Empty]");

QString orEmpty(const QString &text)
{
    return text == kEmptyMarker ? QString() : text;
}

} // namespace

PageEditorSession::PageEditorSession(AppState &app, clsLab &book, IHtmlEditor &editor,
                                     EditorToolbar &toolbar, IPageEditorView &view, Publisher publish)
    : m_app(app), m_book(book), m_editor(editor), m_toolbar(toolbar), m_view(view),
      m_publish(std::move(publish))
{
}

QString PageEditorSession::blankPage() const
{
    return blankPageText(m_book.LabName);
}

Status PageEditorSession::load(const IHtmlEditor::PageOptions &options)
{
    // One editor per book, in any instance of the program, for as long as
    // this session lives.
    if (Status inside = FileSys::bookFolderInShelf(m_book.labPath(), m_book.TopDir); !inside)
        return inside;
    if (!m_lock.holds(m_book.labPath()))
        if (Status locked = m_lock.lock(m_book.labPath()); !locked)
            return locked;
    m_book.DefaultMediaHeight = QStringLiteral("323");
    m_book.DefaultMediaWidth = QStringLiteral("400");
    m_book.SlideIndex = 0;
    // A book without its file stays empty. A file that does not read is not
    // opened: an empty book in its place would be saved over its pages.
    if (Status read = m_book.readLabFile(); !read)
        return read;
    m_book.SlideIndex = 0;
    if (Status moved = m_book.NextSlide(); !moved && m_book.SlideIndex < 1)
        return moved;

    if (m_book.CurrentAuthor() == kEmptyMarker)
        m_book.setCurrentAuthor(m_book.DefaultAuthor);
    if (m_book.CurrentAuthorEmail() == kEmptyMarker)
        m_book.setCurrentAuthorEmail(m_book.DefaultEmail);
    if (m_book.CurrentSAuthor() == kEmptyMarker)
        m_book.setCurrentSAuthor(m_book.CurrentAuthor());
    if (m_book.currentPicLabel() == kEmptyMarker)
        m_book.setCurrentPicLabel(QString());
    if (m_book.CurrentKeywords() == kEmptyMarker)
        m_book.setCurrentKeywords(QString());
    if (m_book.CurrentCopyright() == kEmptyMarker)
        m_book.setCurrentCopyright(m_book.DefaultCopyright);
    m_view.showFields(pageFields());

    // The editor page: a page that does not start in time, or does not take
    // the text (once more after a pass of the message loop), is reported
    // and the window stays usable for fields, pictures and navigation.
    bool shown = m_editor.load(options);
    if (shown) {
        const QString text = orEmpty(m_book.CurrentText());
        shown = m_editor.setHtml(text);
        if (!shown) {
            yieldInCommand();
            shown = m_editor.setHtml(text);
        }
    }
    m_textShown = shown;
    if (!shown)
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("errloaded")) + QStringLiteral("\r\n\r\n") +
                                 m_app.GetLangText(QStringLiteral("errpage")),
                             MessageReporter::Kind::Warning);
    refresh();
    m_view.displayPicture();
    return Status::success();
}

PageFields PageEditorSession::pageFields()
{
    PageFields fields;
    fields.title = m_book.CurrentTitle();
    fields.author = m_book.CurrentAuthor();
    fields.authorEmail = m_book.CurrentAuthorEmail();
    fields.picBy = m_book.CurrentSAuthor();
    fields.copyright = m_book.CurrentCopyright();
    fields.picLabel = m_book.currentPicLabel();
    fields.keywords = m_book.CurrentKeywords();
    return fields;
}

void PageEditorSession::commitFields()
{
    const PageFields fields = m_view.fields();
    m_book.setCurrentTitle(fields.title);
    m_book.setCurrentAuthor(fields.author);
    m_book.setCurrentAuthorEmail(fields.authorEmail);
    m_book.setCurrentSAuthor(fields.picBy);
    m_book.setCurrentPicLabel(fields.picLabel);
    m_book.setCurrentKeywords(fields.keywords);
}

void PageEditorSession::txtCopyright_Validate()
{
    commitFields();
    m_book.setCurrentCopyright(m_view.fields().copyright);
}

bool PageEditorSession::refusedForOpenDialog()
{
    if (!m_editor.hasOpenDialog())
        return false;
    m_app.reporter->show(QStringLiteral("A dialog of the page text is open. Save or cancel it first: what "
                                        "is typed there reaches the page only when that dialog closes."),
                         MessageReporter::Kind::Warning);
    return true;
}

bool PageEditorSession::storeEditorText()
{
    // The text on screen belongs to the page that was left.
    if (!m_textShown)
        return !refusedForOpenDialog();
    const std::optional<QString> text = m_editor.getHtml();
    if (!text) {
        if (refusedForOpenDialog())
            return false;
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("errread")), MessageReporter::Kind::Warning);
        return true;
    }
    // The editor page shows stored text inert but hands some of it back
    // live (its protected comments, its own copies of addresses): what is
    // stored is cleaned here, whatever the page's own filters did.
    m_book.setCurrentText(inertHtml(*text));
    return true;
}

bool PageEditorSession::storePage()
{
    commitFields();
    return storeEditorText();
}

bool PageEditorSession::showText(const QString &text)
{
    m_textShown = m_editor.setHtml(orEmpty(text));
    // An editor page that never started was reported as the editor opened.
    if (!m_textShown && m_editor.isReady())
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("errshown")), MessageReporter::Kind::Warning);
    return m_textShown;
}

bool PageEditorSession::onLastPage() const
{
    return m_book.SlideIndex >= m_book.MaxCount();
}

void PageEditorSession::UpdateCaption()
{
    m_view.setCaption(editorCaption(m_app.GetLangText(QStringLiteral("edts")), m_book.SlideIndex,
                                    m_book.MaxCount(), m_book.LabName));
    if (const auto title = derivedPageTitle(m_app.sed, m_book.CurrentText(), m_book.CurrentTitle(), blankPage()))
        m_book.setCurrentTitle(*title);
    m_view.showFields(pageFields());
}

void PageEditorSession::EnableNavigation()
{
    const NavigationState state =
        navigationState(m_book.SlideIndex, m_book.MaxCount(), m_book.PageTitles,
                        m_app.GetLangText(QStringLiteral("goto")), m_app.CopyrightTexts, m_book.BookCopyright);
    m_view.showBookCopyright(state.copyrightText);
    m_toolbar.setEnabled(QStringLiteral("prev"), state.prevEnabled);
    if (state.forwardEnabled) {
        m_toolbar.setEnabled(QStringLiteral("insert"), *state.forwardEnabled);
        m_toolbar.setEnabled(QStringLiteral("delete"), *state.forwardEnabled);
    }
    m_toolbar.setEnabled(QStringLiteral("next"), state.nextEnabled);
    // The only page of a book is never deleted.
    m_toolbar.setEnabled(QStringLiteral("delete"), m_book.MaxCount() >= 2);
    m_view.showGotoMenu(state.gotoMenu);
    m_toolbar.setGotoEntries(state.gotoList);
}

void PageEditorSession::refresh()
{
    UpdateCaption();
    EnableNavigation();
}

void PageEditorSession::carryForward(const PageFields &kept)
{
    const QString author = m_book.CurrentAuthor();
    if (author == QLatin1String("No author specified.") || author == kEmptyMarker)
        m_book.setCurrentAuthor(kept.author);
    if (m_book.CurrentSAuthor() == kEmptyMarker)
        m_book.setCurrentSAuthor(kept.picBy);
    if (m_book.CurrentCopyright() == kEmptyMarker)
        m_book.setCurrentCopyright(kept.copyright);
    if (m_book.CurrentAuthorEmail() == kEmptyMarker)
        m_book.setCurrentAuthorEmail(kept.authorEmail);
    if (m_book.currentPicLabel() == kEmptyMarker)
        m_book.setCurrentPicLabel(kept.picLabel);
}

void PageEditorSession::mnuNext_Click()
{
    if (!storePage())
        return;
    m_view.hidePictureBrowser();
    const bool last = onLastPage();
    if (!last)
        m_view.followInMainWindow(m_book.SlideIndex + 1);
    const PageFields kept = pageFields();
    const Status moved = m_book.NextSlide();
    if (!moved && m_book.SlideIndex > m_book.MaxCount()) {
        m_app.reporter->show(QStringLiteral("mnuNextClick: ") + moved.message(), MessageReporter::Kind::Error);
        return;
    }
    bool shown = false;
    if (!last) {
        shown = showText(m_book.CurrentText());
    } else {
        shown = showText(QString());
        yieldInCommand();
        m_book.setCurrentText(QString());
        m_toolbar.setEnabled(QStringLiteral("next"), false);
    }
    // A page not shown is not written to either: it keeps its empty fields.
    if (shown)
        carryForward(kept);
    refresh();
}

void PageEditorSession::mnuPrev_Click()
{
    if (!storePage())
        return;
    m_book.PrevSlide();
    const bool shown = showText(m_book.CurrentText());
    yieldInCommand();
    refresh();
    if (shown && m_book.SlideIndex >= 1)
        m_view.followInMainWindow(m_book.SlideIndex);
}

void PageEditorSession::mnuSlide_Click(int index)
{
    // Only pages that exist: the lists hold exactly one entry per page.
    if (index < 0 || index >= m_book.MaxCount())
        return;
    if (!storePage())
        return;
    m_book.GoToSlide(std::int16_t(index + 1));
    const bool shown = showText(m_book.CurrentText());
    yieldInCommand();
    refresh();
    if (shown && m_book.SlideIndex >= 2)
        m_view.followInMainWindow(m_book.SlideIndex);
    m_view.displayPicture();
}

void PageEditorSession::mnuInsSlide_Click()
{
    if (!storePage())
        return;
    if (const Status inserted = m_book.InsertSlide(); !inserted) {
        m_app.reporter->show(QStringLiteral("Error on insert: ") + inserted.message(), MessageReporter::Kind::Error);
        return;
    }
    showText(QString());
    refresh();
    m_view.displayPicture();
}

void PageEditorSession::mnuDelSlide_Click()
{
    // Stored first: the only page stays as typed, and a page whose dialog
    // is open is not deleted under it.
    if (!storePage())
        return;
    if (m_book.MaxCount() < 2) {
        EnableNavigation();
        return;
    }
    m_book.DeleteSlide();
    showText(m_book.CurrentText());
    refresh();
    m_view.displayPicture();
}

void PageEditorSession::mnuDelSnapshot_Click()
{
    m_book.DeleteSnapshot();
    m_view.displayPicture();
}

bool PageEditorSession::mnuFinish_Click()
{
    if (!storePage())
        return false;
    m_view.hidePictureBrowser();
    yieldInCommand();
    m_view.setBusy(true);
    const Status published = m_publish ? m_publish(m_book) : Status::success();
    m_view.setBusy(false);
    if (!published)
        return false;
    m_view.closeWindow();
    return true;
}

bool PageEditorSession::closeBoxRequested()
{
    if (!storePage())
        return false;
    if (!m_app.reporter->askOkCancel(m_app.GetLangText(QStringLiteral("3147"))))
        return false;
    // Closing would lose everything since the last save that did get
    // written.
    if (const Status written = m_book.LabToXMLFile(); !written) {
        m_app.reporter->show(QStringLiteral("The book was not saved, so the editor stays open.\n\n") +
                                 written.message(),
                             MessageReporter::Kind::Error);
        return false;
    }
    return true;
}

} // namespace qfm

#pragma once

#include "core/BookLock.h"
#include "editor/IHtmlEditor.h"
#include "editor/IPageEditorView.h"
#include "platform/base/Status.h"

#include <QString>

#include <functional>
#include <utility>

namespace qfm {

struct AppState;
class clsLab;
class EditorToolbar;

/// The page editor's work on the open book, without the window: loading the
/// book and its first page, the page fields, the caption and navigation
/// state, the page moves and page-list commands, finishing and closing.
///
/// Every command that leaves the page or writes the book first stores what
/// the author typed: the page fields and the editor's text, an empty text
/// as empty. A text that cannot be read from the editor page leaves the
/// stored text as it was and is reported ("errread"). While one of the
/// editor page's dialogs is open the commands refuse, with a message: what
/// is typed in it belongs to the page on screen and reaches it only when the
/// dialog closes.
///
/// A page the editor page does not take ("errshown") leaves another page's
/// text on screen: the command that moved there ends with the window
/// naming the page the book stands on, and no command stores the editor's
/// text until a page has been shown.
class PageEditorSession {
public:
    /// Publishes the book (`WriteLab2`); the program passes the publisher,
    /// tests a stand-in.
    using Publisher = std::function<Status(clsLab &)>;

    PageEditorSession(AppState &app, clsLab &book, IHtmlEditor &editor, EditorToolbar &toolbar,
                      IPageEditorView &view, Publisher publish);

    clsLab &book() { return m_book; }

    /// The text of a page that holds nothing yet (for this book's name).
    QString blankPage() const;

    /// The load steps: the book read, page 1 made current (a first page is
    /// added to an empty book), empty fields filled from the book's
    /// defaults, the editor page started (`options` from the shelf) with page
    /// 1's text, caption, navigation state and picture. An editor page that
    /// does not start, or does not take the text, is reported ("errloaded")
    /// and the window stays usable. Fails only when the book cannot be read
    /// or given a page, or when another editor holds the book's lock (the
    /// session keeps the lock until it ends).
    Status load(const IHtmlEditor::PageOptions &options);
    /// The book's lock, taken by the command that opened the editor before
    /// it wrote anything into the book; `load` keeps it instead of taking
    /// its own.
    void takeLock(BookLock lock) { m_lock = std::move(lock); }

    // ---- storing what the author typed

    /// Writes the page fields into the current page (all but the copyright
    /// field, which shows the book's copyright and cannot be typed in).
    void commitFields();
    /// The copyright field's Validate step, which the imaging window runs
    /// after a picture file was dropped on it: the fields as above, and the
    /// page's copyright becomes the book's copyright text that the field
    /// shows.
    void txtCopyright_Validate();
    /// Reads the editor's text into the current page, cleaned of anything
    /// that runs script. A text that cannot be
    /// read keeps the stored one (reported), and so does every page while
    /// the editor shows no page's text. False when the command must not go
    /// on: a dialog of the editor page is open (reported).
    bool storeEditorText();
    /// Both of the above.
    bool storePage();

    // ---- caption and navigation

    /// Caption, page fields and the automatic title.
    void UpdateCaption();
    /// Page controls, go-to lists and the copyright field.
    void EnableNavigation();

    // ---- page commands

    void mnuNext_Click();
    void mnuPrev_Click();
    /// Goes to page `index` + 1 (an existing page only).
    void mnuSlide_Click(int index);
    void mnuInsSlide_Click();
    /// Deletes the current page; the only page of a book stays as typed.
    void mnuDelSlide_Click();
    void mnuDelSnapshot_Click();

    // ---- closing

    /// Finish: stores the page, publishes the book and closes the window.
    /// A failed publication leaves the window open.
    bool mnuFinish_Click();
    /// The close box's question ("3147"): OK stores the page and writes the
    /// book file, then the window may close (true); Cancel, or a book file
    /// that could not be written (reported), keeps it open.
    bool closeBoxRequested();

    /// Puts the current page's text into the editor ("[Empty]" as the empty
    /// text). False when the editor page did not take it (reported, unless
    /// the editor page never started); its text is then stored nowhere
    /// until a page is shown.
    bool showText(const QString &text);

    /// Next on this page appends a page.
    bool onLastPage() const;

private:
    void refresh();
    /// Refuses a command while one of the editor page's dialogs is open
    /// (reported).
    bool refusedForOpenDialog();
    void carryForward(const PageFields &kept);
    PageFields pageFields();

    AppState &m_app;
    clsLab &m_book;
    IHtmlEditor &m_editor;
    EditorToolbar &m_toolbar;
    IPageEditorView &m_view;
    Publisher m_publish;
    BookLock m_lock;
    /// The editor shows the current page's text.
    bool m_textShown = false;
};

} // namespace qfm

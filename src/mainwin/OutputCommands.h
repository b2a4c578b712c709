#pragma once

#include "mainwin/ShelfNode.h"
#include "platform/base/Status.h"
#include "publish/PublishBookOnShelf.h"
#include "publish/RegenerateShelf.h"
#include "publish/WebExport.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace qfm {

struct AppState;
struct BookTreeNode;
class clsLab;
class frmSendBookshelf;
class frmSendToProgress;
class IBrowserPane;
class IProgressWindow;
class IShelfOptions;
struct PictureSteps;
class MainMenus;
class ShelfTree;

/// The main window's commands that rebuild what publishing makes from
/// existing books: a shelf's table of contents, every book of a shelf
/// (with new pictures, with book PDFs), one book's pages, pictures and
/// labels, the template library's sample shelves, and the web copy of a
/// shelf. Each works on the node selected in the bookshelf tree. The
/// switch `RegenPictures` is set for one command and is back to off when
/// it ends, whatever the way out; whether books get PDFs is a choice of
/// the run, never of the program.
class OutputCommands {
public:
    using BookPdfMaker = RegenerateShelfArgs::PdfMaker;
    using FolderOpener = std::function<void(const QString &folder)>;
    /// Shows the web-export window modally and returns when it has closed.
    using ExportWindowRunner = std::function<void(frmSendBookshelf &window)>;

    /// `window` is the main window (the owner of the export window).
    OutputCommands(AppState &app, ShelfTree &tree, IBrowserPane &browser, QWidget *window);
    ~OutputCommands();

    /// Registers the commands with the menus.
    void wire(MainMenus &menus);

    /// Writes a book's PDF during a regeneration with PDFs (`WriteBookPDF`
    /// unless replaced).
    void setBookPdfMaker(BookPdfMaker maker) { m_pdfMaker = std::move(maker); }
    /// Opens a folder in the file browser (the desktop's when empty).
    void setFolderOpener(FolderOpener opener) { m_openFolder = std::move(opener); }
    /// Replaces the modal display of the export window (tests).
    void setExportWindowRunner(ExportWindowRunner runner) { m_runExportWindow = std::move(runner); }
    /// Replaces the regeneration's progress window (tests); null gives the
    /// program's own window back.
    void setProgressWindow(IProgressWindow *progress) { m_progressOverride = progress; }

    void mnuMakeTOC();
    void mnuConvert();
    void mnuRegenAllThumbnails();
    void mnuRegenBookPDFs();
    void mnuRegenerateTemplates();
    void mnuRegenerateWeb();
    void mnuRegenerate();
    void mnuRegenerateThumbnails();
    void mnuRemoveLabelFromOneQframe();

    /// The tree below a shelf node as the web export walks it.
    static ExportNode exportTree(const ShelfNode &shelf);
    /// What the book model needs of a book node: its tag, text and the tag
    /// of its shelf node four levels up.
    static BookTreeNode bookTreeNode(const ShelfNode &node);
    /// The shelf node a node belongs to (a shelf node is its own).
    static ShelfNode owningShelf(ShelfNode node);

    /// The progress window of the shelf commands (made when first needed).
    IProgressWindow &progress();

    /// Regenerates every book of a shelf with the progress window, after
    /// asking (also after a shelf's template was changed), then its table
    /// of contents in the same window, or after a Cancel that left books
    /// changed on a thread of its own once the window has ended; true when
    /// it ran (a declined run makes no contents here).
    bool regenerateShelf(const QString &folder, const QString &name);

private:
    /// Regenerates every book of a shelf as `regenerateShelf` does, then
    /// makes the contents of `contents` (`linkPdfs`: their pages tell that
    /// the books have their PDFs): in the window when the run ends whole,
    /// afterwards on a thread of its own when a Cancel left books changed,
    /// none when it left none, and at once when the user declined and
    /// `contentsWhenDeclined`. `makePdfs` gives every book its PDF (the
    /// shelf's option may ask for them too).
    bool runRegeneration(const QString &folder, const QString &name, int bookDepth, bool makePdfs,
                         const QList<ContentsOfShelf> &contents, bool linkPdfs,
                         bool contentsWhenDeclined);
    /// Makes the contents of `contents` now, with the busy pointer.
    void makeContentsNow(const QList<ContentsOfShelf> &contents, bool linkPdfs);
    /// Regenerates the selected shelf without book PDFs (and with its
    /// pictures made again when `pictures`), then its table of contents.
    void regenerateSelectedShelf(bool pictures);
    /// Runs `work` on the selected book, placed as a book with the busy
    /// pointer shown; a book whose place is unknown is left alone.
    void withSelectedBook(const std::function<void(clsLab &, const IShelfOptions &)> &work);
    /// Runs picture work on the selected book as a long operation with the
    /// progress window (captioned with the language text `captionId`),
    /// whose Cancel stops it between pictures; false when it did not start.
    bool withPictureWork(const QString &captionId,
                         const std::function<void(clsLab &, const PictureSteps &)> &work);
    void openFolder(const QString &folder);

    AppState &m_app;
    ShelfTree &m_tree;
    IBrowserPane &m_browser;
    QWidget *m_window;
    BookPdfMaker m_pdfMaker;
    FolderOpener m_openFolder;
    ExportWindowRunner m_runExportWindow;
    IProgressWindow *m_progressOverride = nullptr;
    std::unique_ptr<frmSendToProgress> m_progress;
    std::unique_ptr<frmSendBookshelf> m_exportWindow;
};

} // namespace qfm

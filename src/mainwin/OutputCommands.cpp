#include "mainwin/OutputCommands.h"

#include "book/BookTreeNode.h"
#include "book/IShelfOptions.h"
#include "book/clsLab.h"
#include "core/AppState.h"
#include "core/BookLock.h"
#include "core/IMainWindow.h"
#include "mainwin/IBrowserPane.h"
#include "mainwin/MainMenus.h"
#include "mainwin/ShelfTree.h"
#include "platform/base/CommandWait.h"
#include "platform/desktop/DesktopLauncher.h"
#include "platform/fs/FileSys.h"
#include "publish/BookPdf.h"
#include "publish/PublishBookOnShelf.h"
#include "publish/RegenerateShelf.h"
#include "publish/ShelfOptions.h"
#include "publish/windows/frmSendBookshelf.h"
#include "publish/windows/frmSendToProgress.h"

#include <QFileInfo>
#include <QUrl>

#include <optional>

namespace qfm {

namespace {

using Kind = MessageReporter::Kind;

/// Sets a program-wide switch for one command and clears it when the
/// command ends, whatever the way out.
class SwitchOn {
public:
    explicit SwitchOn(bool &flag) : m_flag(flag) { m_flag = true; }
    ~SwitchOn() { m_flag = false; }
    SwitchOn(const SwitchOn &) = delete;
    SwitchOn &operator=(const SwitchOn &) = delete;

private:
    bool &m_flag;
};

ExportNode exportNodeOf(const ShelfNode &node)
{
    ExportNode made{node.tag(), node.text(), {}};
    for (ShelfNode child = node.firstChild(); child; child = child.nextSibling())
        made.children.append(exportNodeOf(child));
    return made;
}

} // namespace

OutputCommands::OutputCommands(AppState &app, ShelfTree &tree, IBrowserPane &browser,
                               QWidget *window)
    : m_app(app), m_tree(tree), m_browser(browser), m_window(window),
      m_pdfMaker([](AppState &bookApp, clsLab &book, FileSys::PendingFile &file,
                    const std::function<bool()> &stopped) {
          return WriteBookPDF(bookApp, book, file, stopped);
      })
{
}

OutputCommands::~OutputCommands() = default;

void OutputCommands::wire(MainMenus &menus)
{
    const std::pair<const char *, void (OutputCommands::*)()> commands[] = {
        {"mnuMakeTOC", &OutputCommands::mnuMakeTOC},
        {"mnuConvert", &OutputCommands::mnuConvert},
        {"mnuRegenAllThumbnails", &OutputCommands::mnuRegenAllThumbnails},
        {"mnuRegenBookPDFs", &OutputCommands::mnuRegenBookPDFs},
        {"mnuRegenerateTemplates", &OutputCommands::mnuRegenerateTemplates},
        {"mnuRegenerateWeb", &OutputCommands::mnuRegenerateWeb},
        {"mnuRegenerate", &OutputCommands::mnuRegenerate},
        {"mnuRegenerateThumbnails", &OutputCommands::mnuRegenerateThumbnails},
        {"mnuRemoveLabelFromOneQframe", &OutputCommands::mnuRemoveLabelFromOneQframe},
    };
    for (const auto &[key, command] : commands)
        menus.setHandler(QLatin1String(key), [this, command = command] { (this->*command)(); });
}

ExportNode OutputCommands::exportTree(const ShelfNode &shelf)
{
    return exportNodeOf(shelf);
}

BookTreeNode OutputCommands::bookTreeNode(const ShelfNode &node)
{
    BookTreeNode book{node.tag(), node.text(), QString()};
    ShelfNode ancestor = node;
    for (int level = 0; level < 4 && ancestor; ++level)
        ancestor = ancestor.parent();
    book.shelfTag = ancestor.tag();
    return book;
}

ShelfNode OutputCommands::owningShelf(ShelfNode node)
{
    while (node && node.parent() && !node.parent().tag().isEmpty())
        node = node.parent();
    return node;
}

IProgressWindow &OutputCommands::progress()
{
    if (m_progressOverride)
        return *m_progressOverride;
    if (!m_progress)
        m_progress = std::make_unique<frmSendToProgress>(m_app, m_openFolder);
    return *m_progress;
}

void OutputCommands::openFolder(const QString &folder)
{
    if (m_openFolder)
        m_openFolder(folder);
    else
        DesktopLauncher::openUrl(QUrl::fromLocalFile(folder));
}

bool OutputCommands::regenerateShelf(const QString &folder, const QString &name)
{
    // A dialog that asked for the run makes the contents itself when it did
    // not run.
    return runRegeneration(folder, name, 4, false, {{folder, name}}, false, false);
}

bool OutputCommands::runRegeneration(const QString &folder, const QString &name, int bookDepth,
                                     bool makePdfs, const QList<ContentsOfShelf> &contents,
                                     bool linkPdfs, bool contentsWhenDeclined)
{
    // Contents still being made after an earlier run end before this one
    // asks its question.
    if (m_app.cancel.afterWork().running()) {
        const BusyPointer busy(m_app.MainForm);
        m_app.cancel.afterWork().wait();
    }
    RegenerateShelfArgs args;
    args.bookDepth = bookDepth;
    args.folder = folder;
    args.name = name;
    args.progress = &progress();
    args.makeBookPdf = m_pdfMaker;
    args.makePdfs = makePdfs;
    args.makeContents = [this, &contents, linkPdfs] { makeContentsNow(contents, linkPdfs); };
    const RegenerateShelfResult result = RegenerateShelf(m_app, args);
    if (!result.ran) {
        if (contentsWhenDeclined)
            makeContentsNow(contents, linkPdfs);
    } else if (result.cancelled && result.booksChanged > 0) {
        // The window has ended; the contents follow the books the Cancel
        // left changed while the author goes on.
        RebuildShelfContentsAfterwards(m_app, contents, linkPdfs);
    }
    return result.ran;
}

void OutputCommands::makeContentsNow(const QList<ContentsOfShelf> &contents, bool linkPdfs)
{
    const BusyPointer busy(m_app.MainForm);
    // Contents still being made after an earlier run write the same files
    // (a copy of the state below has no part in that work, so this waits
    // here).
    m_app.cancel.afterWork().wait();
    // The contents pages are told that the books have their PDFs, as the
    // books' own pages were.
    std::optional<AppState> withPdfs;
    if (linkPdfs) {
        withPdfs.emplace(static_cast<const BookState &>(m_app));
        withPdfs->MakePDFs = true;
    }
    for (const ContentsOfShelf &shelf : contents)
        (void)RebuildShelfContents(withPdfs ? *withPdfs : m_app, shelf.folder, shelf.name);
}

void OutputCommands::mnuMakeTOC()
{
    const ShelfNode shelf = owningShelf(m_tree.selectedNode());
    if (!shelf)
        return;
    makeContentsNow({{shelf.tag(), shelf.text()}}, false);
    yieldInCommand();
}

void OutputCommands::regenerateSelectedShelf(bool pictures)
{
    const ShelfNode node = m_tree.selectedNode();
    if (!node)
        return;
    std::optional<SwitchOn> regenPictures;
    if (pictures)
        regenPictures.emplace(m_app.RegenPictures);
    // The contents are made also when the user declines the run.
    runRegeneration(node.tag(), node.text(), 4, false, {{node.tag(), node.text()}}, false, true);
}

void OutputCommands::mnuConvert()
{
    regenerateSelectedShelf(false);
}

void OutputCommands::mnuRegenAllThumbnails()
{
    regenerateSelectedShelf(true);
}

void OutputCommands::mnuRegenBookPDFs()
{
    const ShelfNode node = m_tree.selectedNode();
    if (!node)
        return;
    SetShelfOption(node.tag(), QStringLiteral("bookPDFs"), QStringLiteral("true"));
    const ShelfNode shelf = owningShelf(node);
    runRegeneration(node.tag(), node.text(), 4, true, {{shelf.tag(), shelf.text()}}, true, true);
    yieldInCommand();
}

void OutputCommands::mnuRegenerateTemplates()
{
    const QString library =
        FileSys::join(m_app.ProgramFolder, m_app.ShelfFilesFolderName + QStringLiteral("_lib"));
    const SwitchOn pictures(m_app.RegenPictures);
    // Each template of the library is a small shelf of its own; a declined
    // run makes no contents.
    QList<ContentsOfShelf> templates;
    for (const QString &name : FileSys::subfolderNames(library))
        templates.append({FileSys::join(library, name), name});
    const bool ran = runRegeneration(library, QStringLiteral("Sample Bookshelves"), 5, false,
                                     templates, false, false);
    if (ran)
        yieldInCommand();
}

void OutputCommands::mnuRegenerateWeb()
{
    const ShelfNode node = m_tree.selectedNode();
    if (!node)
        return;
    if (!node.hasChildren()) {
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("empty")));
        return;
    }
    // A new window for each opening: a window runs its export once.
    m_exportWindow = std::make_unique<frmSendBookshelf>(m_app, m_window);
    frmSendBookshelf &window = *m_exportWindow;
    window.shelfNode = exportTree(node);
    window.exportOption = true;
    window.runOnActivate = true;
    if (m_runExportWindow)
        m_runExportWindow(window);
    else
        window.exec();
    const QString folder = WebExportFolder(node.tag());
    if (QFileInfo(folder).isDir())
        openFolder(folder);
}

void OutputCommands::withSelectedBook(const std::function<void(clsLab &, const IShelfOptions &)> &work)
{
    const BusyPointer busy(m_app.MainForm);
    const ShelfOptionsSnapshot options;
    clsLab book(m_app, &options);
    book.CurrentFormat = QStringLiteral("Book");
    // SetLabels shows its own failure; without the book's place nothing
    // can be done to it.
    if (!book.SetLabels(bookTreeNode(m_tree.selectedNode())))
        return;
    // Each of these commands writes into the book: not while an editor has
    // it open, and no editor opens it meanwhile.
    BookLock lock;
    if (const Status locked = lock.lock(book.labPath()); !locked) {
        m_app.reporter->show(locked.message(), Kind::Warning);
        return;
    }
    work(book, options);
}

void OutputCommands::mnuRegenerate()
{
    withSelectedBook([this](clsLab &book, const IShelfOptions &options) {
        std::int16_t thumbnail = 0;
        if (const Status read = IShelfOptions::toInteger(
                options.GetShelfOption(book.TopDir, QStringLiteral("thumbnailHeight")), thumbnail);
            !read) {
            m_app.reporter->show(QStringLiteral("mnuRegen: ") + read.message(), Kind::Error);
            return;
        }
        m_app.VidDisplay.setThumbnailHeight(thumbnail);
        // A book file that does not read is never replaced by an empty book.
        if (!book.ReadLab())
            return;
        (void)PublishBookOnShelf(m_app, book);
        yieldInCommand();
        m_browser.reload();
    });
}

bool OutputCommands::withPictureWork(const QString &captionId,
                                     const std::function<void(clsLab &, const PictureSteps &)> &work)
{
    bool ran = false;
    withSelectedBook([&](clsLab &book, const IShelfOptions &) {
        const auto operation = m_app.cancel.begin();
        if (!operation)
            return;
        ran = true;
        IProgressWindow &window = progress();
        window.setResultFolder(QString());
        window.showProgress(m_app.GetLangText(captionId));
        window.setStatus(book.LabName);
        const PictureSteps steps{[&](int done, int total) {
                                     window.setMaximum(total);
                                     window.setValue(done);
                                     yieldInLongOperation();
                                     return !m_app.cancel.CancelFlag();
                                 },
                                 waitInLongOperation,
                                 [&cancel = m_app.cancel] { return cancel.CancelFlag(); }};
        work(book, steps);
        window.closeProgress();
    });
    return ran;
}

void OutputCommands::mnuRegenerateThumbnails()
{
    // The command has no message of its own.
    withPictureWork(QStringLiteral("regenthumb"),
                    [](clsLab &book, const PictureSteps &steps) { (void)book.regenResizePics(steps); });
}

void OutputCommands::mnuRemoveLabelFromOneQframe()
{
    const bool ran = withPictureWork(QStringLiteral("refr"), [](clsLab &book, const PictureSteps &steps) {
        // stripLabelsFromPics shows its own failure.
        (void)book.stripLabelsFromPics(steps);
    });
    if (!ran)
        return;
    yieldInCommand();
    m_browser.reload();
}

} // namespace qfm

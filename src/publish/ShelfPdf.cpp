#include "publish/ShelfPdf.h"

#include "book/IShelfOptions.h"
#include "book/clsLab.h"
#include "core/AppState.h"
#include "platform/base/CommandWait.h"
#include "platform/fs/FileSys.h"
#include "platform/fs/Leftovers.h"
#include "platform/fs/PendingFile.h"
#include "platform/pdf/PdfDocument.h"
#include "publish/BookPdf.h"
#include "publish/IProgressWindow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>

#include <optional>

namespace qfm {

namespace {

using Kind = MessageReporter::Kind;
using pdf::PdfDocument;
using pdf::PdfPage;

QString displayed(QString name)
{
    return StripSortPrefix(name);
}

/// The books of a subcategory: those of its first format folder.
const QList<ExportNode> &booksOf(const ExportNode &subcategory)
{
    static const QList<ExportNode> none;
    return subcategory.children.isEmpty() ? none : subcategory.children.first().children;
}

/// Calls `f` for every subcategory of every category, in the tree's order.
template <typename F> void forEachSubcategory(const ExportNode &shelf, F f)
{
    for (const ExportNode &category : shelf.children)
        for (const ExportNode &subcategory : category.children)
            f(subcategory);
}

struct ShelfFacts {
    QString description, author, copyright, copyrightYear, copyrightOwner;
};

/// The shelf's facts from its options file, each empty when the file does
/// not hold it.
ShelfFacts readShelfFacts(const IShelfOptions &options, const QString &folder)
{
    ShelfFacts facts;
    const auto fact = [&options, &folder](const char *name) {
        return options.elementText(folder, QLatin1String(name));
    };
    facts.description = fact("description");
    facts.author = fact("author");
    facts.copyright = fact("copyright");
    facts.copyrightYear = fact("copyrightYear");
    facts.copyrightOwner = fact("copyrightOwner");
    return facts;
}

/// Reads the book of a book node into `book` (a book without a book file
/// has no pages). Fails when the book file does not read.
Status readBook(const ExportNode &node, const QString &shelfFolder, clsLab &book)
{
    book.CurrentFormat = QStringLiteral("Book");
    QString folder = node.tag;
    if (!book.SetLabelsByTag(folder, shelfFolder + QLatin1Char('/')))
        return Status::success();
    return book.readLabFile();
}

void text(PdfPage &page, const QString &text, double x, double y, double width, double height,
          PdfPage::Align align, double size)
{
    page.addText(text, x, y, width, height, align, 7, size);
}

PdfPage &newPage(PdfDocument &doc, double margin)
{
    PdfPage &page = doc.addPage();
    page.setLeftMargin(margin);
    page.setTopMargin(margin);
    return page;
}

/// Where the lines of a list page go on to a following page of their own.
constexpr double kContinuedListTop = 50;

/// The next line of a list, `step` below the last one at `y`: on a
/// following page of its own (counted in `pageNumber`) once the line would
/// pass the page's body, where the running labels are.
PdfPage &nextListLine(PdfDocument &doc, PdfPage &page, double &y, double step, double height,
                      int &pageNumber)
{
    constexpr double margin = 10;
    y += step;
    if (margin + y + height <= PdfDocument::BodyBottom)
        return page;
    y = kContinuedListTop;
    ++pageNumber;
    return newPage(doc, margin);
}

/// The shelf PDF's two passes over the same pages: the first lays them out
/// to count the pages of the file, the second lays them out again and
/// writes each as it is made, so that no more than a page is held at once
/// however large the shelf.
enum class Pass { Counting, Writing };

enum class PassEnd { Made, Cancelled, Unreadable, WriteFailed };

/// Finishes the written file on a thread of its own (not one of Qt's
/// pool, which Qt's painting waits for) while the main thread serves the
/// progress window: finishing a large shelf's file takes a while, and its
/// Cancel stops it while the file is written.
Status finishServingCancel(PdfDocument &doc)
{
    Status status;
    runInLongOperation([&] { status = doc.finishWriting(); });
    return status;
}

Status addBookPages(AppState &app, PdfDocument &document, clsLab &book, int &pageNumber,
                    pdf::PdfOutlineEntry &parentEntry, IProgressWindow &progress, Pass pass)
{
    const QString title = displayed(book.LabName);
    text(newPage(document, 10), title, 0, 100, 570, 154, PdfPage::Align::Centre, 34);
    ++pageNumber;
    pdf::PdfOutlineEntry &bookEntry = parentEntry.AddXYOutline(title, pageNumber, 0, 0);
    parentEntry.style = 3;

    const int pages = book.MaxCount();
    for (int i = 1; i <= pages; ++i) {
        // A stop or a failed write ends the writing pass at once.
        if (Status written = document.writeStatus(); !written)
            return written;
        PdfPage &page = newPage(document, 20);
        book.SlideIndex = std::int16_t(i);
        page.addLabel(book.LabType + QStringLiteral(": ") + book.LabCategory + QStringLiteral(": ") +
                          title,
                      40, 700, 600, 12)
            .textColor = kPdfGrey;
        progress.setStatus(QStringLiteral("Adding ") + title);
        yieldInLongOperation();
        ++pageNumber;
        bookEntry.AddXYOutline(book.CurrentTitle(), pageNumber, 0, 0).color = kPdfPageEntryColor;
        if (Status status = AddBookPageBody(page, book); !status) {
            // Shown once: the writing pass meets the same failure again.
            if (pass == Pass::Counting)
                app.reporter->show(QStringLiteral("Add Book to PDF: ") + status.message(),
                                   Kind::Error);
            return status;
        }
    }
    bookEntry.IsExpanded = false;
    return Status::success();
}

/// One pass over the shelf's pages (see `Pass`).
class ShelfPages {
public:
    ShelfPages(AppState &app, const ExportNode &shelf, IProgressWindow &progress,
               const IShelfOptions &shelfOptions, PdfDocument &doc, ShelfPdfResult &result)
        : m_app(app), m_shelf(shelf), m_progress(progress), m_shelfOptions(shelfOptions), m_doc(doc),
          m_result(result)
    {
        m_facts = readShelfFacts(shelfOptions, shelf.tag);
        if (!m_facts.copyright.isEmpty())
            m_copyright = app.CopyrightTexts.value(m_facts.copyright);
    }

    const ShelfFacts &facts() const { return m_facts; }

    PassEnd make(Pass pass);

private:
    pdf::PdfPageMark &markOf(const ExportNode &node)
    {
        pdf::PdfPageMark *&mark = m_marks[&node];
        if (!mark)
            mark = &m_doc.addPageMark();
        return *mark;
    }

    AppState &m_app;
    const ExportNode &m_shelf;
    IProgressWindow &m_progress;
    const IShelfOptions &m_shelfOptions;
    PdfDocument &m_doc;
    ShelfPdfResult &m_result;
    ShelfFacts m_facts;
    QString m_copyright;
    // The contents and the subcategory pages list pages made after them,
    // which may run on over following pages of their own: each names its
    // subcategory or book by a mark, given its page once it is made, and
    // the document writes the number where that page really begins. The
    // marks of the counting pass hold their pages for the writing pass.
    QHash<const ExportNode *, pdf::PdfPageMark *> m_marks;
    int m_progressValue = 0;
};

PassEnd ShelfPages::make(Pass pass)
{
    m_result.booksDone = 0;
    pdf::PdfOutlineEntry &top = m_doc.addOutline(displayed(m_shelf.children.first().text));
    top.style = 3;
    top.color = QStringLiteral("000000");

    // Title page.
    {
        PdfPage &page = newPage(m_doc, 10);
        text(page, displayed(m_shelf.text), 0, 100, 570, 154, PdfPage::Align::Centre, 34);
        top.AddXYOutline(QStringLiteral("Title Page"), 1, 0, 0).style = 3;
        text(page, m_facts.description, 30, 200, 510, 354, PdfPage::Align::Centre, 16);
        if (!m_facts.author.isEmpty())
            text(page, QStringLiteral("Author: ") + m_facts.author, 0, 400, 570, 54,
                 PdfPage::Align::Centre, 18);
        if (!m_copyright.isEmpty())
            text(page,
                 QStringLiteral("Copyright: ") + m_copyright + QLatin1Char(' ') +
                     m_facts.copyrightYear + QLatin1Char(' ') + m_facts.copyrightOwner,
                 0, 500, 570, 54, PdfPage::Align::Centre, 12);
    }

    // Contents: each subcategory with the number of its page.
    int pageNumber = 2;
    {
        PdfPage *page = &newPage(m_doc, 10);
        text(*page, QStringLiteral("Table of Contents"), 0, 100, 570, 154, PdfPage::Align::Centre, 34);
        double y = 150;
        forEachSubcategory(m_shelf, [&](const ExportNode &sub) {
            page = &nextListLine(m_doc, *page, y, 30, 20, pageNumber);
            text(*page, displayed(sub.text), 60, y, 530, 20, PdfPage::Align::Left, 18);
            page->addPageNumber(markOf(sub), 400, y, 120, 20, PdfPage::Align::Right, 7, 18);
        });
    }

    // Body: per subcategory its page with its books, then the books.
    PassEnd end = PassEnd::Made;
    forEachSubcategory(m_shelf, [&](const ExportNode &sub) {
        if (end != PassEnd::Made)
            return;
        PdfPage *page = &newPage(m_doc, 10);
        text(*page, displayed(sub.text), 0, 50, 570, 154, PdfPage::Align::Centre, 34);
        ++pageNumber;
        m_doc.setMarkPage(markOf(sub), pageNumber);
        pdf::PdfOutlineEntry &entry = top.AddXYOutline(displayed(sub.text), pageNumber, 0, 0);
        entry.style = 3;

        // The books of every subcategory of this name, one line each below
        // the other, with the numbers of their title pages.
        double y = 100;
        forEachSubcategory(m_shelf, [&](const ExportNode &walked) {
            if (walked.text != sub.text)
                return;
            for (const ExportNode &bookNode : booksOf(walked)) {
                page = &nextListLine(m_doc, *page, y, 20, 20, pageNumber);
                text(*page, displayed(FileSys::lastComponent(bookNode.tag)), 60, y, 530, 20,
                     PdfPage::Align::Left, 14);
                page->addPageNumber(markOf(bookNode), 400, y, 120, 20, PdfPage::Align::Right, 7, 14);
            }
        });

        for (const ExportNode &bookNode : booksOf(sub)) {
            clsLab book(m_app, &m_shelfOptions);
            // Its title page alone would stand for the book: the earlier
            // shelf PDF is kept instead.
            if (const Status read = readBook(bookNode, m_shelf.tag, book); !read) {
                m_app.reporter->show(QStringLiteral("Add Book to PDF: ") + read.message(),
                                     Kind::Error);
                ++m_result.booksFailed;
                end = PassEnd::Unreadable;
                return;
            }
            // Its title page comes first.
            m_doc.setMarkPage(markOf(bookNode), pageNumber + 1);
            if (!addBookPages(m_app, m_doc, book, pageNumber, entry, m_progress, pass) &&
                pass == Pass::Counting)
                ++m_result.booksFailed;
            ++m_result.booksDone;
            m_progress.setValue(++m_progressValue);
            if (m_app.cancel.CancelFlag()) {
                m_app.cancel.clear();
                yieldInLongOperation();
                end = PassEnd::Cancelled;
                return;
            }
            if (!m_doc.writeStatus()) {
                end = PassEnd::WriteFailed;
                return;
            }
        }
    });
    return end;
}

} // namespace

Status addBookPagesToPDF(AppState &app, PdfDocument &document, clsLab &book, int &pageNumber,
                         pdf::PdfOutlineEntry &parentEntry, IProgressWindow &progress)
{
    return addBookPages(app, document, book, pageNumber, parentEntry, progress, Pass::Counting);
}

ShelfPdfResult exportBookshelfPDF(AppState &app, const ExportNode &shelf, IProgressWindow &progress,
                                  const IShelfOptions &shelfOptions)
{
    ShelfPdfResult result;
    const auto operation = app.cancel.begin();
    if (!operation)
        return result;

    PdfDocument doc;
    doc.viewMode = 2;
    pdf::PdfLabel &number =
        doc.labels().AddPageNumberingLabel(QStringLiteral("Page %%CP%% of %%TP%%"), 480, 700, 220, 40);
    number.PageTotalOffset = 0;
    number.PageOffset = 0;
    number.textColor = kPdfGrey;

    progress.setResultFolder(QString());
    progress.showProgress(app.GetLangText(QStringLiteral("bkspdf")));
    int books = 0;
    forEachSubcategory(shelf, [&books](const ExportNode &sub) { books += int(booksOf(sub).size()); });
    // Each book is gone through twice: once to count, once to write.
    progress.setMaximum(2 * books);

    if (shelf.children.isEmpty()) {
        app.reporter->show(QStringLiteral("PDF Bookshelf: The bookshelf has no categories."),
                           Kind::Error);
        progress.finish();
        return result;
    }

    ShelfPages pages(app, shelf, progress, shelfOptions, doc, result);
    doc.author = pages.facts().author;
    doc.title = displayed(shelf.text);
    doc.creator = QStringLiteral("Quillframe Maker version%1.%2.%3")
                      .arg(QFM_VERSION_MAJOR)
                      .arg(QFM_VERSION_MINOR)
                      .arg(QFM_VERSION_PATCH);

    // The file goes to a temporary file beside the target (see below).
    std::optional<FileSys::PendingFile> file;
    // A run that ends before its file is finished lets go of the file and
    // of the writing pass before its window says OK: cairo finishes what
    // it drew as it lets go, which takes long for a large shelf.
    const auto dropWriting = [&] {
        if (!file)
            return;
        runInLongOperation([&doc] { doc.abandonWriting(); });
        file.reset();
    };
    // A cancelled run ends its window as every run does, with OK, which
    // then opens nothing: the main window takes input again once it is
    // closed.
    const auto endCancelled = [&] {
        result.cancelled = true;
        dropWriting();
        // What the shelf keeps: the file of an earlier run, if any.
        const bool kept =
            QFileInfo(FileSys::join(shelf.tag, QStringLiteral("qframes.pdf"))).isFile();
        progress.setStatus(kept ? app.GetLangText(QStringLiteral("spcncl"))
                                : app.GetLangText(QStringLiteral("spcnno")));
        progress.finish();
        return result;
    };
    doc.startCounting();
    PassEnd end = pages.make(Pass::Counting);
    if (end == PassEnd::Cancelled)
        return endCancelled();
    if (end == PassEnd::Unreadable) {
        progress.finish();
        return result;
    }

    yieldInLongOperation();
    // The file goes to a temporary file beside the target; an earlier
    // file stays as it was until the rename. What a killed run left there
    // (gigabytes, for a large shelf) goes first.
    FileSys::removeLeftovers(shelf.tag);
    file.emplace(FileSys::join(shelf.tag, QStringLiteral("qframes.pdf")));
    Status written = file->open();
    Status status = Status::success();
    if (written) {
        status = doc.startWriting(*file, [&app] { return app.cancel.CancelFlag(); });
        if (status)
            end = pages.make(Pass::Writing);
        if (end == PassEnd::Unreadable) {
            dropWriting();
            progress.finish();
            return result;
        }
        if (status && end != PassEnd::Cancelled)
            status = finishServingCancel(doc);
    }
    // Honoured up to the write: no event is served from here to the
    // rename.
    if (end == PassEnd::Cancelled || app.cancel.CancelFlag()) {
        app.cancel.clear();
        yieldInLongOperation();
        return endCancelled();
    }
    if (status && written)
        written = file->moveIntoPlace();
    // A failed write shows its own description.
    if (!status)
        app.reporter->show(doc.fileFailed() ? status.message()
                                            : QStringLiteral("PDF Bookshelf: ") + status.message(),
                           Kind::Error);
    else if (!written)
        app.reporter->show(written.message(), Kind::Error);
    result.written = status && written;
    yieldInLongOperation();
    progress.setResultFolder(shelf.tag);
    progress.finish();
    return result;
}

} // namespace qfm

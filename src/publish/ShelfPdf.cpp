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
#include <QHash>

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

/// Lays out the whole file on a thread of its own (not one of Qt's pool,
/// which Qt's painting waits for) while the main thread serves the progress
/// window: the render of a large shelf is the longest step of the run, and
/// its Cancel stops it at the next page, or while the file is written.
Status renderServingCancel(PdfDocument &doc, FileSys::PendingFile &file, const CancelState &cancel)
{
    Status status;
    runInLongOperation(
        [&] { status = doc.render(file, [&cancel] { return cancel.CancelFlag(); }); });
    return status;
}

} // namespace

Status addBookPagesToPDF(AppState &app, PdfDocument &document, clsLab &book, int &pageNumber,
                         pdf::PdfOutlineEntry &parentEntry, IProgressWindow &progress)
{
    const QString title = displayed(book.LabName);
    text(newPage(document, 10), title, 0, 100, 570, 154, PdfPage::Align::Centre, 34);
    ++pageNumber;
    pdf::PdfOutlineEntry &bookEntry = parentEntry.AddXYOutline(title, pageNumber, 0, 0);
    parentEntry.style = 3;

    const int pages = book.MaxCount();
    for (int i = 1; i <= pages; ++i) {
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
            app.reporter->show(QStringLiteral("Add Book to PDF: ") + status.message(), Kind::Error);
            return status;
        }
    }
    bookEntry.IsExpanded = false;
    return Status::success();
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
    progress.setMaximum(books);

    if (shelf.children.isEmpty()) {
        app.reporter->show(QStringLiteral("PDF Bookshelf: The bookshelf has no categories."),
                           Kind::Error);
        progress.finish();
        return result;
    }
    pdf::PdfOutlineEntry &top = doc.addOutline(displayed(shelf.children.first().text));
    top.style = 3;
    top.color = QStringLiteral("000000");

    const ShelfFacts facts = readShelfFacts(shelfOptions, shelf.tag);
    const QString copyright = facts.copyright.isEmpty()
                                  ? QString()
                                  : app.CopyrightTexts.value(facts.copyright);

    const QString shelfName = displayed(shelf.text);
    doc.author = facts.author;
    doc.title = shelfName;
    doc.creator = QStringLiteral("Quillframe Maker version%1.%2.%3")
                      .arg(QFM_VERSION_MAJOR)
                      .arg(QFM_VERSION_MINOR)
                      .arg(QFM_VERSION_PATCH);

    // Title page.
    {
        PdfPage &page = newPage(doc, 10);
        text(page, shelfName, 0, 100, 570, 154, PdfPage::Align::Centre, 34);
        top.AddXYOutline(QStringLiteral("Title Page"), 1, 0, 0).style = 3;
        text(page, facts.description, 30, 200, 510, 354, PdfPage::Align::Centre, 16);
        if (!facts.author.isEmpty())
            text(page, QStringLiteral("Author: ") + facts.author, 0, 400, 570, 54,
                 PdfPage::Align::Centre, 18);
        if (!copyright.isEmpty())
            text(page,
                 QStringLiteral("Copyright: ") + copyright + QLatin1Char(' ') + facts.copyrightYear +
                     QLatin1Char(' ') + facts.copyrightOwner,
                 0, 500, 570, 54, PdfPage::Align::Centre, 12);
    }

    // The contents and the subcategory pages list pages made after them,
    // which may run on over following pages of their own: each names its
    // subcategory or book by a mark, given its page once it is made, and
    // the document writes the number where that page really begins.
    QHash<const ExportNode *, pdf::PdfPageMark *> marks;
    const auto markOf = [&](const ExportNode &node) -> pdf::PdfPageMark & {
        pdf::PdfPageMark *&mark = marks[&node];
        if (!mark)
            mark = &doc.addPageMark();
        return *mark;
    };

    // Contents page: each subcategory with the number of its page.
    {
        PdfPage &page = newPage(doc, 10);
        text(page, QStringLiteral("Table of Contents"), 0, 100, 570, 154, PdfPage::Align::Centre, 34);
        double y = 150;
        forEachSubcategory(shelf, [&](const ExportNode &sub) {
            y += 30;
            text(page, displayed(sub.text), 60, y, 530, 20, PdfPage::Align::Left, 18);
            page.addPageNumber(markOf(sub), 400, y, 120, 20, PdfPage::Align::Right, 7, 18);
        });
    }

    // Body: per subcategory its page with its books, then the books.
    int pageNumber = 2;
    bool cancelled = false;
    bool unreadable = false;
    forEachSubcategory(shelf, [&](const ExportNode &sub) {
        if (cancelled || unreadable)
            return;
        PdfPage &page = newPage(doc, 10);
        text(page, displayed(sub.text), 0, 50, 570, 154, PdfPage::Align::Centre, 34);
        ++pageNumber;
        markOf(sub).page = pageNumber;
        pdf::PdfOutlineEntry &entry = top.AddXYOutline(displayed(sub.text), pageNumber, 0, 0);
        entry.style = 3;

        // The books of every subcategory of this name, one line each below
        // the other, with the numbers of their title pages.
        double y = 100;
        forEachSubcategory(shelf, [&](const ExportNode &walked) {
            if (walked.text != sub.text)
                return;
            for (const ExportNode &bookNode : booksOf(walked)) {
                y += 20;
                text(page, displayed(FileSys::lastComponent(bookNode.tag)), 60, y, 530, 20,
                     PdfPage::Align::Left, 14);
                page.addPageNumber(markOf(bookNode), 400, y, 120, 20, PdfPage::Align::Right, 7, 14);
            }
        });

        for (const ExportNode &bookNode : booksOf(sub)) {
            clsLab book(app, &shelfOptions);
            // Its title page alone would stand for the book: the earlier
            // shelf PDF is kept instead.
            if (const Status read = readBook(bookNode, shelf.tag, book); !read) {
                app.reporter->show(QStringLiteral("Add Book to PDF: ") + read.message(), Kind::Error);
                ++result.booksFailed;
                unreadable = true;
                return;
            }
            // Its title page comes first.
            markOf(bookNode).page = pageNumber + 1;
            if (!addBookPagesToPDF(app, doc, book, pageNumber, entry, progress))
                ++result.booksFailed;
            progress.setValue(++result.booksDone);
            if (app.cancel.CancelFlag()) {
                app.cancel.clear();
                yieldInLongOperation();
                cancelled = true;
                return;
            }
        }
    });
    // A cancelled run ends its window as every run does, with OK, which
    // then opens nothing: the main window takes input again once it is
    // closed.
    const auto endCancelled = [&] {
        result.cancelled = true;
        progress.finish();
        return result;
    };
    if (cancelled)
        return endCancelled();
    if (unreadable) {
        progress.finish();
        return result;
    }

    yieldInLongOperation();
    // The file goes to a temporary file beside the target; an earlier
    // file stays as it was until the rename. What a killed run left there
    // (gigabytes, for a large shelf) goes first.
    FileSys::removeLeftovers(shelf.tag);
    FileSys::PendingFile file(FileSys::join(shelf.tag, QStringLiteral("qframes.pdf")));
    Status written = file.open();
    const Status status = written ? renderServingCancel(doc, file, app.cancel) : Status::success();
    // Honoured up to the write: no event is served from here to the
    // rename.
    if (app.cancel.CancelFlag()) {
        app.cancel.clear();
        yieldInLongOperation();
        return endCancelled();
    }
    if (status && written)
        written = file.moveIntoPlace();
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

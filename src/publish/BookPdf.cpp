/*
 * Lays out a book as a PDF: a title page, then one PDF page per book page with an outline entry,
 * the page's text and its picture, under running labels set once on the document. WriteBookPDF
 * builds the whole document in memory, then opens the PendingFile and renders into it; MakeBookPDF
 * adds the move into place. Layout walks the book by setting its SlideIndex, so CurrentTitle,
 * CurrentText and CurrentPic read the page being laid out. Failures are shown through the app's
 * reporter before they are returned, and a stop request is checked between pages and after
 * rendering.
 */
#include "publish/BookPdf.h"

#include "book/PictureFiles.h"
#include "book/clsLab.h"
#include "core/AppState.h"
#include "platform/fs/FileSys.h"
#include "platform/fs/PendingFile.h"
#include "platform/pdf/PdfDocument.h"

#include <QFileInfo>

namespace qfm {

const QString kPdfGrey = QStringLiteral("808080");
const QString kPdfPageEntryColor = QStringLiteral("483D8B");

namespace {

using pdf::PdfDocument;
using pdf::PdfPage;

// Pictures wider than this are fitted into a square of this size.
constexpr int kMaxPictureWidth = 570;

// Takes its argument by value, so StripSortPrefix, which changes the string it is given, leaves
// the caller's string as it was.
QString stripped(QString name)
{
    return StripSortPrefix(name);
}

/// The file that shows a page's picture: its full-size copy, or the book
/// folder's picture when that copy is missing; empty for a page without a
/// picture file. A picture name that is no file of the book folder fails:
/// nothing outside the book goes into its PDF.
Status pagePictureFile(const clsLab &book, const QString &pic, QString &file)
{
    file.clear();
    // These cases are no failure: file stays empty and the page gets no picture.
    if (pic.isEmpty() || pic == QLatin1String("[Empty]") || PictureFiles::isMediaDescriptor(pic))
        return Status::success();
    using PictureFiles::Spelling;
    const QString folder = book.labPath();
    QString fullSize, own;
    // Only this lookup in the book folder can fail the page; the status of the highres lookup
    // below is not checked.
    if (Status named = PictureFiles::pageFile(folder, pic, own, Spelling::AsOnDisk); !named)
        return named;
    PictureFiles::pageFile(FileSys::resolveName(folder, QStringLiteral("highres")), pic, fullSize,
                           Spelling::AsOnDisk);
    // The full-size copy wins when it is a file. When neither file exists, file is still the
    // highres path, not empty, so addPicture is asked to read it and fails there.
    if (QFileInfo(fullSize).isFile())
        file = fullSize;
    else
        file = QFileInfo(own).isFile() ? own : fullSize;
    return Status::success();
}

void addTitlePage(AppState &app, PdfDocument &doc, const clsLab &book)
{
    PdfPage &page = doc.addPage();
    page.setLeftMargin(10);
    page.setTopMargin(10);
    // Every title item spans the full 570-point width, centred; y and height place it down the
    // page.
    const auto item = [&page](const QString &text, double y, double height, double size) {
        page.addText(text, 0, y, 570, height, PdfPage::Align::Centre, 7, size);
    };
    item(stripped(book.LabName), 100, 154, 34);
    item(stripped(book.LabType) + QStringLiteral(": ") + stripped(book.LabCategory), 300, 154, 22);
    if (!book.BookAuthor.isEmpty())
        item(QStringLiteral("Author: ") + book.BookAuthor, 400, 54, 18);
    const QString copyright = CopyrightText(app.CopyrightTexts, book.BookCopyright);
    if (!copyright.isEmpty())
        item(QStringLiteral("Copyright: ") + copyright + QLatin1Char(' ') + book.BookCopyrightYear +
                 QLatin1Char(' ') + book.BookCopyrightOwner,
             500, 54, 12);
}

Status addBookPage(PdfDocument &doc, clsLab &book, int k)
{
    PdfPage &page = doc.addPage();
    page.setLeftMargin(20);
    page.setTopMargin(20);
    // Setting SlideIndex is what makes CurrentTitle here and CurrentText and CurrentPic in
    // AddBookPageBody read page k.
    book.SlideIndex = std::int16_t(k);
    // The title page is the first page, so book page k is page k + 1.
    doc.AddXYOutline(book.CurrentTitle(), k + 1, 0, 0).color = kPdfPageEntryColor;
    return AddBookPageBody(page, book);
}

} // namespace

Status AddBookPageBody(pdf::PdfPage &page, const clsLab &book)
{
    pdf::PdfTextArea &text = page.addTextArea(book.CurrentText(), 10, 0, 560, 1000, 18);
    text.setParagraphSpacing(20);

    QString file;
    if (Status named = pagePictureFile(book, book.CurrentPic(), file); !named)
        return named;
    if (file.isEmpty())
        return Status::success();
    pdf::PdfPicture *picture = nullptr;
    // The picture starts 20 points below the bottom of the text area.
    if (Status status = page.addPicture(file, 0, text.bottom() + 20, 100, picture); !status)
        return status;
    // A picture 800 pixels wide gets bounds of 570 by 570; one 500 wide keeps its own size.
    if (picture->pixelWidth() > kMaxPictureWidth)
        picture->SetBounds(kMaxPictureWidth, kMaxPictureWidth);
    // The frame: a grey line around the picture, not filled.
    page.addRectangle(picture->x(), picture->y(), picture->Width(), picture->Height(), kPdfGrey,
                      QStringLiteral("000000"), 1.0, false);
    return Status::success();
}

QString StripSortPrefix(QString &name)
{
    return clsLab::StripOrderPrefix(name);
}

QString CopyrightText(const clsHash &texts, const QString &copyright)
{
    QString text = copyright;
    if (text.isEmpty())
        return text;
    // The loop does not break, so a replaced value is looked up again by later entries: with a→b
    // then b→c, "a" gives "c"; with b→c before a→b, "a" gives "b".
    for (int i = 0; i < texts.count(); ++i)
        if (texts.keyAt(i) == text)
            text = texts.valueAt(i);
    return text;
}

QString BookPdfPath(const clsLab &book)
{
    return book.labPath() + QStringLiteral("qframe.pdf");
}

Status WriteBookPDF(AppState &app, clsLab &book, FileSys::PendingFile &file,
                    const BookPdfStop &stopped)
{
    const Status stop = Status::failure(QStringLiteral("The PDF file was not made: stopped."));
    // An empty stop function never stops the PDF.
    const auto isStopped = [&stopped] { return stopped && stopped(); };

    PdfDocument doc;
    pdf::PdfLabel &number =
        doc.labels().AddPageNumberingLabel(QStringLiteral("Page %%CP%% of %%TP%%"), 480, 700, 220, 40);
    number.PageTotalOffset = 1; // the title page is not counted
    number.PageOffset = 0;
    number.textColor = kPdfGrey;
    doc.labels()
        .AddLabel(book.LabType + QStringLiteral(" : ") + book.LabCategory + QStringLiteral(" : ") +
                      stripped(book.LabName),
                  40, 700, 600, 12)
        .textColor = kPdfGrey;

    doc.creator = QStringLiteral("Quillframe Maker version%1.%2.%3")
                      .arg(QFM_VERSION_MAJOR)
                      .arg(QFM_VERSION_MINOR)
                      .arg(QFM_VERSION_PATCH);
    doc.author = book.BookAuthor;
    doc.title = stripped(book.LabName);
    doc.keywords = book.bookKeywords;
    doc.subject = book.LabCategory;

    addTitlePage(app, doc, book);
    // Book pages are numbered from 1 to MaxCount inclusive.
    const int pages = book.MaxCount();
    for (int k = 1; k <= pages; ++k) {
        // The layout of a long book takes long too.
        if (isStopped())
            return stop;
        if (Status status = addBookPage(doc, book, k); !status) {
            app.reporter->show(QStringLiteral("Create PDF: ") + status.message(),
                               MessageReporter::Kind::Error);
            return status;
        }
    }

    // A failed write shows its own description; a failed layout says
    // what was being made.
    Status status = file.open();
    if (status) {
        status = doc.render(file, stopped);
        // A stop during render returns the stop status without showing anything, even when render
        // itself failed.
        if (isStopped())
            return stop;
        // A layout failure shows with the "Create PDF: " prefix; a file failure falls through and
        // is shown with its own message alone, as a failed open is.
        if (!status && !doc.fileFailed()) {
            app.reporter->show(QStringLiteral("Create PDF: ") + status.message(),
                               MessageReporter::Kind::Error);
            return status;
        }
    }
    if (!status)
        app.reporter->show(status.message(), MessageReporter::Kind::Error);
    return status;
}

Status MakeBookPDF(AppState &app, clsLab &book)
{
    FileSys::PendingFile file(BookPdfPath(book));
    // WriteBookPDF has already shown its failures, so only a failed move is shown here.
    Status status = WriteBookPDF(app, book, file);
    if (!status)
        return status;
    if (status = file.moveIntoPlace(); !status)
        app.reporter->show(status.message(), MessageReporter::Kind::Error);
    return status;
}

} // namespace qfm

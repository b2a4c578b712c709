/*
 * Prints a book or a shelf's contents page by loading each generated HTML page into the browser
 * pane and printing it. printBook inspects the book folder, asks for a printer and page range,
 * starts a cancellable operation, may copy the pictures into "highres", then takes a Job through
 * the title, contents and slide pages while updating the progress window. endJob closes the job
 * and reports any failure. A Job either prints each page straight to the printer or, for a
 * PDF-file printer, writes numbered PDF parts into a temporary folder and joins them in finish.
 * The cancel state in AppState is shared: begin() opens the operation, and CancelFlag is polled
 * between pages.
 */
#include "mainwin/BookPrinting.h"

#include "core/Procedures.h"
#include "mainwin/IBrowserPane.h"
#include "mainwin/IPrinterDialog.h"
#include "mainwin/IPrintProgress.h"
#include "mainwin/NodePage.h"
#include "platform/base/CommandWait.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"
#include "platform/pdf/PdfJoin.h"
#include "publish/ShelfOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

namespace qfm {

/// One print job: its printer and, for a PDF file, the pages written so far.
class BookPrinting::Job {
public:
    Job(BookPrinting &owner, QPrinter &printer) : m_owner(owner), m_printer(printer)
    {
        // Only a PDF printer with a file name goes through the parts; every other printer prints
        // each page directly.
        m_toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    }

    /// Loads a page and prints it. A page that cannot be loaded, or whose
    /// title says it was not found, is skipped. With `cancellable` a cancel
    /// seen before the page prints ends the job; otherwise the page prints.
    Page printPage(const QString &file, bool cancellable)
    {
        AppState &app = m_owner.m_app;
        IBrowserPane &browser = m_owner.m_browser;
        if (cancellable && app.cancel.CancelFlag())
            return Page::Cancelled;
        // Stops any earlier load, so the wait below sees this page's load.
        browser.stop();
        browser.navigateTo(file);
        const IBrowserPane::Wait loaded =
            browser.waitForLoad(m_owner.loadTimeoutMs, cancellable ? &app.cancel : nullptr);
        if (loaded == IBrowserPane::Wait::Cancelled)
            return Page::Cancelled;
        // A timeout or a "404 Not Found" page is skipped rather than failed, so the rest of the
        // book still prints.
        if (loaded != IBrowserPane::Wait::Loaded || browser.title() == QLatin1String("404 Not Found"))
            return Page::Skipped;
        if (!m_toFile)
            return browser.printAndWait(&m_printer, m_owner.printTimeoutMs) ? Page::Printed : Page::Failed;
        // A temporary folder that could not be made fails the page, since the part has nowhere to
        // go.
        if (!m_pages.isValid())
            return Page::Failed;
        // Parts are named by their count, padded to four digits; the third part is "0002.pdf", so
        // the names sort in print order.
        const QString part = m_pages.filePath(QStringLiteral("%1.pdf").arg(m_parts.size(), 4, 10, QLatin1Char('0')));
        if (!browser.printToPdfAndWait(part, m_printer.pageLayout(), m_owner.printTimeoutMs) ||
            !QFileInfo(part).isFile())
            return Page::Failed;
        m_parts << part;
        return Page::Printed;
    }

    /// Ends the job: a PDF file gets the pages printed so far.
    Status finish()
    {
        // Direct printing, or a PDF job with no page printed, leaves nothing to join.
        if (!m_toFile || m_parts.isEmpty())
            return Status::success();
        return joinPdfFiles(m_parts, m_printer.outputFileName());
    }

private:
    BookPrinting &m_owner;
    QPrinter &m_printer;
    bool m_toFile = false;
    // Removed together with its PDF parts when the Job is destroyed, after finish has joined them.
    QTemporaryDir m_pages;
    QStringList m_parts;
};

BookPrinting::BookPrinting(AppState &app, IBrowserPane &browser, IPrintProgress &progress,
                           IPrinterDialog &dialog)
    : m_app(app), m_browser(browser), m_progress(progress), m_dialog(dialog)
{
}

Status copyPicturesToHighRes(const QString &bookFolder)
{
    QString highRes;
    if (Status made = FileSys::folderForWriting(bookFolder, QStringLiteral("highres"), highRes);
        !made)
        return made;
    for (const QString &name : FileSys::fileNames(bookFolder, {QStringLiteral("*.png")})) {
        const QString target = FileSys::join(highRes, name);
        // A picture already present in "highres" is kept, not overwritten. The first failed copy
        // ends the run.
        if (QFileInfo::exists(target))
            continue;
        if (const Status copied = FileSys::copyFile(FileSys::join(bookFolder, name), target, false); !copied)
            return copied;
    }
    return Status::success();
}

void BookPrinting::endJob(Job &job, Page outcome)
{
    Status finished = job.finish();
    // A join failure is reported as it is. A failed page that the join did not fail is reported
    // under the browser's current address, the page that failed.
    if (outcome == Page::Failed && finished)
        finished = Status::failure(m_browser.address().toLocalFile());
    // The progress window goes before any message box is shown.
    m_progress.unload();
    if (!finished)
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("prtfail")) + finished.message(),
                             MessageReporter::Kind::Error);
}

void BookPrinting::printBook(const QString &bookFolder, const QString &shelfFolder)
{
    // Everything comes from the book as it is on disk now.
    const BookFolderFacts facts = inspectBookFolder(bookFolder);
    const QString folder = facts.finalFolder.isEmpty() ? bookFolder : facts.finalFolder;
    // A final copy is inspected again, since its slide count can differ from the book folder's.
    const int pageCount = facts.finalFolder.isEmpty() ? facts.slideCount : inspectBookFolder(folder).slideCount;
    if (pageCount <= 0) {
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("prtnone")));
        return;
    }
    QPrinter printer;
    int from = 1;
    int to = pageCount;
    if (!m_dialog.choosePrinter(printer, pageCount, from, to))
        return;
    // The range is forced into 1..pageCount with to >= from. For example, with 10 pages, 0..15
    // becomes 1..10, and 7..3 becomes 7..7.
    from = std::clamp(from, 1, pageCount);
    to = std::clamp(to, from, pageCount);

    const auto operation = m_app.cancel.begin();
    // When begin yields nothing, nothing prints.
    if (!operation)
        return;
    if (GetShelfOption(shelfFolder, QStringLiteral("saveHighRes")).isTrue()) {
        if (const Status copied = copyPicturesToHighRes(folder); !copied) {
            m_app.reporter->show(m_app.GetLangText(QStringLiteral("prtfail")) + copied.message(),
                                 MessageReporter::Kind::Error);
            return;
        }
    }

    Job job(*this, printer);
    m_progress.setBarVisible(false);
    // The range starts at 0, so the value set to a page number shows that page's share of the
    // slides up to `to`.
    m_progress.setRange(0, to);
    Page outcome = Page::Printed;
    const bool titlePages = m_app.reporter->askYesNo(m_app.GetLangText(QStringLiteral("3005")));
    // Up before the first wait of the job: while it prints, its window is
    // the only one that takes input, and its Cancel is there to click.
    m_progress.showWindow();
    if (titlePages) {
        m_progress.setStatus(QStringLiteral("Printing Title Page..."));
        outcome = job.printPage(FileSys::join(folder, QStringLiteral("index.htm")), true);
        // A skipped title page does not stop the contents page; a cancel or failure does.
        if (outcome == Page::Printed || outcome == Page::Skipped) {
            m_progress.setStatus(QStringLiteral("Printing Table of Contents..."));
            outcome = job.printPage(FileSys::join(folder, QStringLiteral("slidetocp.htm")), true);
        }
    }
    if (outcome == Page::Printed || outcome == Page::Skipped) {
        m_progress.setBarVisible(true);
        for (int page = from; page <= to; ++page) {
            yieldInLongOperation();
            m_progress.setValue(page);
            m_progress.setStatus(QStringLiteral("Status: Printing slide %1 of %2").arg(page).arg(to));
            // A cancel given while the slide loads lets it print first.
            outcome = job.printPage(
                FileSys::join(folder, QStringLiteral("slide") + PadTwoDigits(page) + QStringLiteral(".htm")), false);
            // A skipped slide lets the loop go on, and a cancel is seen only after the current
            // slide.
            if (outcome == Page::Failed || m_app.cancel.CancelFlag())
                break;
        }
    }
    // A cancelled outcome is not reported as a failure; a PDF job still gets the pages printed
    // before the cancel.
    endJob(job, outcome);
}

void BookPrinting::printShelfContents(const QString &shelfFolder, const QString &shelfName)
{
    QPrinter printer;
    int from = 1;
    int to = 1;
    // The default printer is used when there is one, and the dialog is shown only when there is
    // none.
    if (!m_dialog.defaultPrinter(printer) && !m_dialog.choosePrinter(printer, 1, from, to))
        return;
    const auto operation = m_app.cancel.begin();
    if (!operation)
        return;
    m_progress.showWindow();
    m_progress.setBarVisible(false);
    m_progress.setStatus(QStringLiteral("Printing table of contents for bookshelf: ") + shelfName);
    Job job(*this, printer);
    const Page outcome = job.printPage(FileSys::join(shelfFolder, QStringLiteral("qframetocp.htm")), true);
    endJob(job, outcome);
}

} // namespace qfm

#pragma once

#include "core/AppState.h"

#include <QString>

namespace qfm {

class IBrowserPane;
class IPrinterDialog;
class IPrintProgress;

/// Prints a book or a bookshelf's contents page through the browser pane:
/// each generated page is loaded and printed in turn while the progress
/// window shows the status and offers Cancel. Every wait is on the pane's
/// signals, with a timeout. When the chosen printer writes a PDF file
/// ("Print to file"), each page is written as PDF with its text kept and
/// the pages are joined into that one file at the end.
class BookPrinting {
public:
    /// How one page went.
    enum class Page { Printed, Skipped, Cancelled, Failed };

    BookPrinting(AppState &app, IBrowserPane &browser, IPrintProgress &progress, IPrinterDialog &dialog);

    /// Longest waits for a page to load and to print.
    int loadTimeoutMs = 30000;
    int printTimeoutMs = 120000;

    /// Prints the book in `bookFolder` (its final copy when it has one) of
    /// the shelf in `shelfFolder`: the printer dialog over its slide pages
    /// as they are now, optionally the title and contents pages, then the
    /// chosen slides. Cancel stops after the page being printed.
    void printBook(const QString &bookFolder, const QString &shelfFolder);

    /// Prints the shelf's printable contents page "qframetocp.htm" on the
    /// default printer (the printer dialog when the system has none).
    void printShelfContents(const QString &shelfFolder, const QString &shelfName);

private:
    class Job;
    /// Writes a PDF file's pages, closes the progress window and reports a
    /// failure of the job.
    void endJob(Job &job, Page outcome);

    AppState &m_app;
    IBrowserPane &m_browser;
    IPrintProgress &m_progress;
    IPrinterDialog &m_dialog;
};

/// Copies every ".png" picture of the book folder that its "highres" folder
/// lacks into that folder, creating it.
Status copyPicturesToHighRes(const QString &bookFolder);

} // namespace qfm

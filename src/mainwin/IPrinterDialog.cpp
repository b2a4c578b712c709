/*
 * Shows the system print dialog over pages 1 to pageCount and returns the chosen range in fromPage
 * and toPage, then resets the printer to print all pages so that the range is kept only in those
 * two values; defaultPrinter points the printer at the system default without a dialog.
 */
#include "mainwin/IPrinterDialog.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace qfm {

bool QtPrinterDialog::choosePrinter(QPrinter &printer, int pageCount, int &fromPage, int &toPage)
{
    QPrintDialog dialog(&printer, m_parent);
    dialog.setMinMax(1, pageCount);
    dialog.setFromTo(1, pageCount);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // A fromPage of 0 means no range was entered, so the whole document is used: for 12 pages
    // without a range the result is 1 to 12.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        fromPage = printer.fromPage();
        toPage = printer.toPage();
    } else {
        fromPage = 1;
        toPage = pageCount;
    }
    // The browser prints each page whole; the range is ours.
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(0, 0);
    return true;
}

bool QtPrinterDialog::defaultPrinter(QPrinter &printer)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return false;
    printer.setPrinterName(info.printerName());
    return true;
}

} // namespace qfm

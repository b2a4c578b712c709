#pragma once

class QPrinter;
class QWidget;

namespace qfm {

/// Chooses the printer a job prints on.
class IPrinterDialog {
public:
    virtual ~IPrinterDialog() = default;

    /// Shows the printer dialog for pages 1 to `pageCount` with all of them
    /// chosen, and sets `printer` to the user's choice, "Print to file"
    /// included. False when the user cancels. `fromPage` and `toPage` come
    /// back as the range to print.
    virtual bool choosePrinter(QPrinter &printer, int pageCount, int &fromPage, int &toPage) = 0;
    /// Sets `printer` to the system's default printer without asking; false
    /// when there is none.
    virtual bool defaultPrinter(QPrinter &printer) = 0;
};

/// The printer dialog of the system.
class QtPrinterDialog : public IPrinterDialog {
public:
    explicit QtPrinterDialog(QWidget *parent) : m_parent(parent) {}

    bool choosePrinter(QPrinter &printer, int pageCount, int &fromPage, int &toPage) override;
    bool defaultPrinter(QPrinter &printer) override;

private:
    QWidget *m_parent;
};

} // namespace qfm

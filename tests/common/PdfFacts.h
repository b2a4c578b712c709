#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace qfm::test {

/// An outline entry of a PDF file as qpdf reads it.
struct PdfOutlineFacts {
    QString title;
    int page = 0;       ///< the page it leads to, from 1; 0 for none
    bool open = false;  ///< shown expanded
    QString color;      ///< "RRGGBB" (upper case); empty without /C
    int style = 0;      ///< the /F flags: 1 italic, 2 bold
    QList<PdfOutlineFacts> kids;
};

/// What the tests check of a written PDF file, read with the command-line
/// tools of poppler-utils and qpdf.
struct PdfFacts {
    int pages = 0;
    QMap<QString, QString> info; ///< pdfinfo's fields: Title, Author, Creator, ...
    QList<PdfOutlineFacts> outlines;
    QString pageMode;            ///< the catalogue's /PageMode, e.g. "/UseOutlines"
    QString checkOutput;         ///< `qpdf --check`'s report
    bool checkPassed = false;
    QStringList pageTexts;       ///< `pdftotext -layout` of each page
};

/// Runs a program with arguments and returns its standard output; `ok`
/// tells whether it ran and ended with status 0.
QString runTool(const QString &program, const QStringList &arguments, bool *ok = nullptr);

/// Reads a PDF file's facts; fails the current test when a tool fails.
PdfFacts inspectPdf(const QString &file);

/// Renders one page as PNG into `pngBase` + ".png" (pdftoppm); true on success.
bool renderPdfPage(const QString &file, int page, const QString &pngBase);

} // namespace qfm::test

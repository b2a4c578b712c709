/*
 * Joins PDF files by copying each input's pages into an empty qpdf document, writing that to
 * memory, then writing the bytes to the output atomically. `pdfPageCount` turns any qpdf exception
 * into -1.
 */
#include "platform/pdf/PdfJoin.h"

#include "platform/fs/AtomicWrite.h"

#include <QFile>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <vector>

namespace qfm {

Status joinPdfFiles(const QStringList &inputs, const QString &output)
{
    // The source documents must outlive the write: their pages are copied
    // from them when the output is written.
    std::vector<std::unique_ptr<QPDF>> sources;
    // The whole joined file is built in memory first, so a failing input leaves the output
    // untouched.
    QByteArray bytes;
    // The file a failure message names: each input while it is read, then the output while
    // writing.
    QString current;
    try {
        QPDF joined;
        joined.emptyPDF();
        QPDFPageDocumentHelper pages(joined);
        for (const QString &input : inputs) {
            current = input;
            auto source = std::make_unique<QPDF>();
            source->processFile(QFile::encodeName(input).constData());
            for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(*source).getAllPages())
                pages.addPage(page, false);
            sources.push_back(std::move(source));
        }
        current = output;
        QPDFWriter writer(joined);
        writer.setOutputMemory();
        writer.write();
        std::unique_ptr<Buffer> buffer(writer.getBuffer());
        bytes = QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception &e) {
        return Status::failure(QStringLiteral("%1: %2").arg(current, QString::fromLocal8Bit(e.what())));
    }
    return FileSys::writeFileAtomic(output, bytes);
}

int pdfPageCount(const QString &file)
{
    try {
        QPDF pdf;
        pdf.processFile(QFile::encodeName(file).constData());
        return int(QPDFPageDocumentHelper(pdf).getAllPages().size());
    } catch (const std::exception &) {
        return -1;
    }
}

} // namespace qfm

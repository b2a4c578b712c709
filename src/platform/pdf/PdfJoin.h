#pragma once

#include "platform/base/Status.h"

#include <QString>
#include <QStringList>

namespace qfm {

/// Writes one PDF file holding every page of the input files, in order.
/// The output is written atomically; a failure leaves an older file as it
/// was and names the file that could not be read or written.
Status joinPdfFiles(const QStringList &inputs, const QString &output);

/// The number of pages of a PDF file; -1 when it cannot be read.
int pdfPageCount(const QString &file);

} // namespace qfm

#pragma once

#include "core/clsHash.h"
#include "core/MessageReporter.h"

#include <QString>

namespace qfm {

/// One text file held in memory as a single text. Loaded line by line (each
/// line preceded by CR LF), changed by its owner and written back as UTF-8.
/// Failures are shown through the reporter and also returned.
class clsMemFile {
public:
    explicit clsMemFile(MessageReporter &reporter) : m_reporter(reporter) {}

    QString FileText;

    const QString &InFile() const { return m_inFile; }
    void setInFile(const QString &path) { m_inFile = path; }
    const QString &OutFile() const { return m_outFile; }
    void setOutFile(const QString &path) { m_outFile = path; }

    /// Reads `InFile` into `FileText`: CR LF before every line, no break at
    /// the end. UTF-8 is read as such, other bytes as Windows-1252; LF, CR LF
    /// and CR end lines. On failure `FileText` is unchanged.
    bool LoadFile();
    /// Like `LoadFile`, but joins the lines without separator and wraps them
    /// in a one-cell table.
    bool LoadFile2();
    /// Writes `FileText` to `OutFile` as UTF-8, atomically.
    bool DumpFile();
    /// Replaces "$" + key by its value for every key of the table, in order.
    void TranslateFile(const clsHash &hsh);

private:
    bool readLines(QStringList &lines);

    MessageReporter &m_reporter;
    QString m_inFile;
    QString m_outFile;
};

} // namespace qfm

/*
 * Loads a text file into FileText in one of two shapes, replaces $-prefixed keys from a table and
 * writes the result out. Both loaders share readLines, which turns InFile into a list of lines.
 * DumpFile writes whatever FileText holds to OutFile, so the usual order is setInFile, a load,
 * TranslateFile, setOutFile, then DumpFile.
 */
#include "core/clsMemFile.h"

#include "platform/text/CharsetConverter.h"
#include "platform/text/SedEngine.h"

namespace qfm {

bool clsMemFile::readLines(QStringList &lines)
{
    // An empty name is shown here, and again below as a failed read with its own message.
    if (m_inFile.isEmpty())
        m_reporter.show(QStringLiteral("File access error 12"), MessageReporter::Kind::Error);
    QString text;
    const Status read = m_inFile.isEmpty()
                            ? Status::failure(QStringLiteral("No file name was given."))
                            : CharsetConverter::readTextFile(m_inFile, text);
    if (!read) {
        m_reporter.show(QStringLiteral("LoadFile: ") + read.message(), MessageReporter::Kind::Error);
        return false;
    }
    lines = CharsetConverter::splitLines(text);
    return true;
}

bool clsMemFile::LoadFile()
{
    QStringList lines;
    if (!readLines(lines))
        return false;
    QString text;
    for (const QString &line : lines)
        text += QStringLiteral("\r\n") + line;
    FileText = text;
    return true;
}

bool clsMemFile::LoadFile2()
{
    QStringList lines;
    if (!readLines(lines))
        return false;
    FileText = QStringLiteral("<table width=560><tr><td>\r\n") + lines.join(QString()) +
               QStringLiteral("\r\n</table>");
    return true;
}

bool clsMemFile::DumpFile()
{
    const Status written = CharsetConverter::writeUtf8File(m_outFile, FileText);
    if (!written) {
        m_reporter.show(QStringLiteral("WriteFile: ") + written.message(),
                        MessageReporter::Kind::Error);
        return false;
    }
    return true;
}

void clsMemFile::TranslateFile(const clsHash &hsh)
{
    for (int i = 0; i < hsh.count(); ++i)
        FileText = SedEngine::replaceLiteral(FileText, QLatin1Char('$') + hsh.keyAt(i), hsh.valueAt(i));
}

} // namespace qfm

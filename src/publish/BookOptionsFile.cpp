#include "publish/BookOptionsFile.h"

#include "book/clsFileMoves.h"
#include "core/Procedures.h"
#include "platform/fs/FileSys.h"

#include <QFileInfo>

namespace qfm {

Status BookOptionsFile::load(const QString &bookFolder)
{
    m_loaded = false;
    // A page change that a crash cut short is settled first: it is told
    // done by the book file's content, which a save here would change.
    if (!bookFolder.isEmpty())
        if (Status repaired = clsFileMoves::repair(bookFolder); !repaired)
            return repaired;
    m_path = FileSys::resolveName(bookFolder, QStringLiteral("qframe.xml"));
    if (bookFolder.isEmpty() || !QFileInfo(m_path).isFile())
        return Status::failure(QStringLiteral("There is no book file in %1.").arg(bookFolder));
    if (Status loaded = m_doc.load(m_path); !loaded)
        return loaded;
    if (!m_doc.hasRoot())
        return Status::failure(QStringLiteral("%1 holds no book.").arg(m_path));
    m_loaded = true;
    return Status::success();
}

QString BookOptionsFile::text(const QString &element) const
{
    if (!m_loaded)
        return {};
    return m_doc.selectElement(QStringLiteral("//") + element).text();
}

void BookOptionsFile::setText(const QString &element, const QString &text)
{
    if (!m_loaded)
        return;
    SetXmlNodeText(m_doc, QLatin1Char('/') + m_doc.root().name(), element, text);
}

Status BookOptionsFile::save() const
{
    if (!m_loaded)
        return Status::failure(QStringLiteral("The book file was not read, so it is not written."));
    return m_doc.save(m_path);
}

} // namespace qfm

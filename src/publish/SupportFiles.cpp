#include "publish/SupportFiles.h"

#include "platform/base/CommandWait.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace qfm {

namespace {

bool isTextFile(const QString &name)
{
    static const QStringList kinds = {
        QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("css"),
        QStringLiteral("js"),  QStringLiteral("xml"),  QStringLiteral("xsl"),
        QStringLiteral("txt"), QStringLiteral("svg"),  QStringLiteral("json")};
    return kinds.contains(QFileInfo(name).suffix(), Qt::CaseInsensitive);
}

QByteArray recodeUtf16(const QByteArray &bytes, QStringConverter::Encoding encoding,
                       const QString &from, const QString &to)
{
    QStringDecoder decode(encoding, QStringConverter::Flag::Default);
    QString text = decode(bytes); // the mark is taken off
    text.replace(from, to);
    QStringEncoder encode(encoding, QStringConverter::Flag::WriteBom);
    return encode(text);
}

/// The shelf's file `source` as a final book's copy at `target`: text with
/// the deeper paths, written only when that copy holds other bytes.
Status writeForFinal(const QString &source, const QString &target)
{
    QByteArray bytes;
    if (Status read = FileSys::readFile(source, bytes); !read)
        return read;
    const QByteArray changed = ReplaceInTextBytes(bytes, QStringLiteral("../../../../"),
                                                  QStringLiteral("../../../../../"));
    return FileSys::writeFileAtomic(target, changed, FileSys::Sync::ToDisk,
                                    FileSys::Unchanged::Keep);
}

} // namespace

QByteArray ReplaceInTextBytes(const QByteArray &bytes, const QString &from, const QString &to)
{
    if (bytes.startsWith("\xFF\xFE"))
        return recodeUtf16(bytes, QStringConverter::Utf16LE, from, to);
    if (bytes.startsWith("\xFE\xFF"))
        return recodeUtf16(bytes, QStringConverter::Utf16BE, from, to);
    // Paths are ASCII, and ASCII bytes mean the same in UTF-8 and in every
    // single-byte code page.
    QByteArray result = bytes;
    return result.replace(from.toLatin1(), to.toLatin1());
}

bool IsSupportFileName(const QString &name)
{
    return name.startsWith(QLatin1String("CP_"), Qt::CaseInsensitive);
}

Status CopySupportFiles(const QString &shelfFolder, const QString &bookFolder, bool finalBook,
                        QStringList *copied)
{
    for (const QString &name : FileSys::fileNames(shelfFolder)) {
        if (!IsSupportFileName(name))
            continue;
        const QString bookName = name.mid(3);
        if (!FileSys::isSafeComponent(bookName))
            continue;
        const QString target = FileSys::join(bookFolder, bookName);
        const QString source = FileSys::join(shelfFolder, name);
        // A link may lead to anyone's file, which would be published.
        if (QFileInfo(source).isSymLink())
            continue;
        // A book that has the file as it would get it keeps it: copying it
        // again would cost a sync for every book of a run.
        const Status written = finalBook && isTextFile(bookName)
                                   ? writeForFinal(source, target)
                                   : FileSys::copyFile(source, target, true,
                                                       FileSys::Unchanged::Keep);
        if (!written)
            return written;
        if (copied)
            copied->append(bookName);
        yieldInCommand();
    }
    return Status::success();
}

} // namespace qfm

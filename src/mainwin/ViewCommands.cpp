/*
 * Describes the three book views as fixed records and maps a shown page to the same book's page in
 * another view, or to its final copy. Each view accessor builds its record once, on first call,
 * and always returns that same object, so `pageViewKinds` can keep pointers to them. Both address
 * functions split at the last "/" and keep everything before it unchanged.
 */
#include "mainwin/ViewCommands.h"

#include "platform/fs/FileSys.h"

#include <QFileInfo>

namespace qfm {

const PageViewKind &slideView()
{
    static const PageViewKind kind{"mnuSlideView", "slidep", "slide01.htm"};
    return kind;
}

const PageViewKind &textView()
{
    static const PageViewKind kind{"mnuTextPage", "textp", "qframe2.htm"};
    return kind;
}

const PageViewKind &pictureView()
{
    static const PageViewKind kind{"mnuPicPage", "picp", "qframe.htm"};
    return kind;
}

const std::array<const PageViewKind *, 3> &pageViewKinds()
{
    static const std::array<const PageViewKind *, 3> kinds{&textView(), &slideView(), &pictureView()};
    return kinds;
}

std::optional<QString> viewPageAddress(const QString &address, const PageViewKind &view)
{
    // Example: "/shelf/b1/slide01.htm" with `textView` gives "/shelf/b1/qframe2.htm"; an address
    // with no "/" gives nothing.
    const int slash = address.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    // Only the page's own name tells a book page: folder names such as the
    // default shelf "qframes" hold the same words.
    const QString page = address.mid(slash + 1);
    // The blank page is turned away before the book-page test.
    if (page.contains(QLatin1String("blank.htm")))
        return std::nullopt;
    if (!page.contains(QLatin1String("slide")) && !page.contains(QLatin1String("qframe")))
        return std::nullopt;
    return address.left(slash + 1) + QLatin1String(view.pageFile);
}

std::optional<QUrl> finalVersionAddress(const QUrl &address)
{
    const QString path = address.path();
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    // Example: path "/shelf/b1/p.htm" gives folder "/shelf/b1" and the result
    // "/shelf/b1/Final/p.htm"; `path.mid(slash)` keeps the leading "/".
    const QString folder = path.left(slash);
    QString finalName = QStringLiteral("Final");
    if (address.isLocalFile()) {
        const QFileInfo onDisk(FileSys::resolveName(folder, finalName));
        // When the resolved name is not a directory, "Final" stays as spelt, and web addresses
        // always use it.
        if (onDisk.isDir())
            finalName = onDisk.fileName();
    }
    QUrl result = address;
    result.setPath(folder + QLatin1Char('/') + finalName + path.mid(slash));
    return result;
}

} // namespace qfm

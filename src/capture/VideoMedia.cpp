/*
 * Builds, reads and checks the short text that stands for a video in a picture field, and turns it
 * into a player address or a small HTML page. A descriptor has the form
 * {provider:'…',vid:'…',height:'…',width:'…'}, and the readers cut values out of it by marker
 * text. Provider names and player templates come from videoproviders.xml and embeddedvideo.xml in
 * the program folder. `EmbeddedVideoPage` fills the template for the video's file type, and
 * `WriteEmbeddedVideoPage` writes the result as tmp.htm into the book folder.
 */
#include "capture/VideoMedia.h"

#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"
#include "platform/xml/XmlDocument.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace qfm {

QString BuildMediaDescriptor(const MediaDescriptor &media)
{
    // Provider P, vid abc, height 360 and width 640 give
    // {provider:'P',vid:'abc',height:'360',width:'640'}.
    return QStringLiteral("{provider:'") + media.provider + QStringLiteral("',vid:'") + media.vid +
           QStringLiteral("',height:'") + media.height + QStringLiteral("',width:'") + media.width +
           QStringLiteral("'}");
}

bool IsMediaDescriptor(const QString &pictureField)
{
    // Any field containing a brace counts as a descriptor.
    return pictureField.contains(QLatin1Char('{'));
}

namespace {

// Everything up to and including the last `marker` goes.
QString afterLast(const QString &text, const QString &marker)
{
    // Without the marker the text is kept whole and passes through unchanged.
    const qsizetype at = text.lastIndexOf(marker);
    return at < 0 ? text : text.mid(at + marker.size());
}

// Everything from the first `marker` on goes.
QString beforeFirst(const QString &text, const QString &marker)
{
    const qsizetype at = text.indexOf(marker);
    return at < 0 ? text : text.left(at);
}

bool isWholeNumberOrEmpty(const QString &text)
{
    // The pattern allows an empty text or up to five digits: "640" and "" pass, "64px" and
    // "123456" do not.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{0,5}$"));
    return digits.match(text).hasMatch();
}

} // namespace

QString DescriptorProvider(const QString &descriptor)
{
    // The provider is the text after the last "provider:'" up to "',vid:"; the example descriptor
    // gives P.
    return beforeFirst(afterLast(descriptor, QStringLiteral("provider:'")), QStringLiteral("',vid:"));
}

QString DescriptorVideoId(const QString &descriptor)
{
    // The id runs from the last "vid:'" to the next quote, giving abc for the example.
    return beforeFirst(afterLast(descriptor, QStringLiteral("vid:'")), QStringLiteral("'"));
}

bool IsValidMediaSize(const QString &size)
{
    return isWholeNumberOrEmpty(size);
}

bool IsValidVideoId(const QString &vid)
{
    static const QRegularExpression baseName(QStringLiteral("^[A-Za-z0-9._-]+$"));
    // The pattern already refuses slashes, so the id is a single name; the two dot names are
    // refused besides.
    return vid != QLatin1String(".") && vid != QLatin1String("..") && baseName.match(vid).hasMatch();
}

Status CheckMediaDescriptor(const MediaDescriptor &media, const QStringList &providers)
{
    if (!IsValidVideoId(media.vid))
        return Status::failure(QStringLiteral("The video id \"%1\" may hold only letters, digits, \".\", \"_\" and \"-\".")
                                   .arg(media.vid));
    // The file provider is accepted even when the list lacks it.
    if (media.provider != kFileProvider && !providers.contains(media.provider))
        return Status::failure(QStringLiteral("\"%1\" is not a video provider of the list.").arg(media.provider));
    if (!isWholeNumberOrEmpty(media.height) || !isWholeNumberOrEmpty(media.width))
        return Status::failure(QStringLiteral("The video's width and height must be whole numbers."));
    return Status::success();
}

QStringList LoadVideoProviders(const QString &programFolder)
{
    XmlDocument doc;
    // A missing or unreadable list gives no providers.
    if (!doc.load(FileSys::join(programFolder, QStringLiteral("videoproviders.xml"))))
        return {};
    QStringList names;
    for (const XmlElement &provider : doc.selectElements(QStringLiteral("//provider")))
        names << provider.attribute(QStringLiteral("name"));
    return names;
}

QStringList EmbeddedVideoTypes(const QString &programFolder)
{
    XmlDocument doc;
    if (!doc.load(FileSys::join(programFolder, QStringLiteral("embeddedvideo.xml"))))
        return {};
    QStringList types;
    for (const XmlElement &media : doc.selectElements(QStringLiteral("/mediatypes/media")))
        if (const QString type = media.attribute(QStringLiteral("type")); !type.isEmpty())
            types << type;
    return types;
}

QUrl VideoPlayerAddress(const QString &siteUrl, const MediaDescriptor &media, bool withSize)
{
    QUrl address(siteUrl);
    // There is no address without a valid site. The path is replaced, and the values are set
    // through QUrlQuery.
    if (siteUrl.isEmpty() || !address.isValid())
        return {};
    address.setPath(QStringLiteral("/util/tmp.htm"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("provider"), media.provider);
    query.addQueryItem(QStringLiteral("mediaId"), media.vid);
    if (withSize) {
        query.addQueryItem(QStringLiteral("width"), media.width);
        query.addQueryItem(QStringLiteral("height"), media.height);
    }
    // The query's own delimiters are encoded inside values, so no value can
    // add a key of its own.
    address.setQuery(query);
    return address;
}

Status EmbeddedVideoPage(const QString &programFolder, const MediaDescriptor &media, QByteArray *page)
{
    if (!IsValidVideoId(media.vid))
        return Status::failure(QStringLiteral("\"%1\" is not the name of a video file.").arg(media.vid));
    // The extension is the text after the last dot, and an id without a dot is taken whole;
    // clip.mp4 gives mp4.
    const qsizetype dot = media.vid.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? media.vid : media.vid.mid(dot + 1);

    XmlDocument doc;
    const QString templates = FileSys::join(programFolder, QStringLiteral("embeddedvideo.xml"));
    if (Status loaded = doc.load(templates); !loaded)
        return loaded;
    XmlElement kind;
    for (const XmlElement &media : doc.selectElements(QStringLiteral("/mediatypes/media")))
        if (media.attribute(QStringLiteral("type")) == extension) {
            kind = media;
            break;
        }
    // The player markup is the first child of the matching entry's first child; a null node means
    // there is no template for this type.
    const XmlNode templateNode = kind.firstChild().firstChild();
    if (templateNode.isNull())
        return Status::failure(QStringLiteral("There is no player for videos of the type \"%1\".").arg(extension));

    static const QRegularExpression threeLetterEnding(QStringLiteral("\\.\\w\\w\\w$"));
    QString stem = media.vid;
    // Only a dot followed by three word characters at the end is stripped: clip.mp4 becomes clip,
    // while clip.webm stays whole.
    stem.remove(threeLetterEnding);

    QString body = templateNode.markup();
    // The name and sizes are HTML-escaped before they go into the markup, and the transparency and
    // colour placeholders are emptied.
    body.replace(QStringLiteral("%%filename%%"), stem.toHtmlEscaped());
    body.replace(QStringLiteral("%%style%%"), QStringLiteral("height:") + media.height.toHtmlEscaped() +
                                                  QStringLiteral("px;width:") + media.width.toHtmlEscaped());
    body.replace(QStringLiteral("%%vidtransparency%%"), QString());
    body.replace(QStringLiteral("%%bgcolor%%"), QString());
    *page = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>\r\n%1\r\n</body></html>\r\n")
                .arg(body)
                .toUtf8();
    return Status::success();
}

Status WriteEmbeddedVideoPage(const QString &bookFolder, const QString &programFolder, const MediaDescriptor &media)
{
    QByteArray page;
    if (Status made = EmbeddedVideoPage(programFolder, media, &page); !made)
        return made;
    // The finished page is written atomically as tmp.htm in the book folder.
    return FileSys::writeFileAtomic(FileSys::join(bookFolder, QStringLiteral("tmp.htm")), page);
}

} // namespace qfm

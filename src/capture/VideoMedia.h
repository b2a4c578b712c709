#pragma once

#include "platform/base/Status.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace qfm {

/// A page's video as its picture field holds it: the provider (a name of
/// the provider list, or "file" for a video file in the book folder), the
/// provider's id of the video and the page's media size, as text.
struct MediaDescriptor {
    QString provider;
    QString vid;
    QString height;
    QString width;
};

/// The descriptor's text: "{provider:'…',vid:'…',height:'…',width:'…'}".
QString BuildMediaDescriptor(const MediaDescriptor &media);

/// A picture field that holds "{" anywhere stands for a video.
bool IsMediaDescriptor(const QString &pictureField);

/// The provider read back from a descriptor: what follows the last
/// "provider:'" up to the first "',vid:". A text without these markers is
/// returned whole.
QString DescriptorProvider(const QString &descriptor);

/// The video id read back from a descriptor: what follows the last "vid:'"
/// up to the next apostrophe. A text without these markers is returned whole.
QString DescriptorVideoId(const QString &descriptor);

/// The provider for a book's own video file.
inline const QString kFileProvider = QStringLiteral("file");

/// A video id is one base name of letters, digits, ".", "_" and "-", never
/// "." or "..": it goes into addresses, the book file and file names.
bool IsValidVideoId(const QString &vid);

/// A video's width or height: a whole number of pixels (at most five
/// digits) or empty, what the page display accepts.
bool IsValidMediaSize(const QString &size);

/// Checks a video before it becomes a page's descriptor: the id as above,
/// the provider "file" or one of `providers`, the sizes whole numbers or
/// empty. The message names what is wrong.
Status CheckMediaDescriptor(const MediaDescriptor &media, const QStringList &providers);

/// The provider names of `videoproviders.xml` in the program folder: the
/// `name` of every `provider` element, in document order. Empty when the
/// file is missing or unreadable.
QStringList LoadVideoProviders(const QString &programFolder);

/// The file types `embeddedvideo.xml` in the program folder has a player
/// for (the `type` of every `media` element, such as "mp4"), in document
/// order. Empty when the file is missing or unreadable.
QStringList EmbeddedVideoTypes(const QString &programFolder);

/// The video player page of the maker's site ("/util/tmp.htm") with the
/// query keys provider, mediaId and, when `withSize`, width and height, in
/// that order and encoded. Empty when no site is set.
QUrl VideoPlayerAddress(const QString &siteUrl, const MediaDescriptor &media, bool withSize);

/// The page `tmp.htm` that plays a video file of the book: the template of
/// `embeddedvideo.xml` in the program folder for the file's extension, with
/// the file's stem and the page's size filled in (HTML-escaped, replaced
/// literally), in a UTF-8 page that declares its character set.
Status EmbeddedVideoPage(const QString &programFolder, const MediaDescriptor &media, QByteArray *page);

/// Writes `tmp.htm` into the book folder from `EmbeddedVideoPage`; nothing
/// is written when the page cannot be made.
Status WriteEmbeddedVideoPage(const QString &bookFolder, const QString &programFolder, const MediaDescriptor &media);

} // namespace qfm

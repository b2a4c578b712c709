#pragma once

#include "platform/base/Status.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qfm {

/// Text encoding: the program's texts are written as UTF-8 without a
/// byte-order mark; text files are read as UTF-8, falling back to
/// Windows-1252 when the bytes are not valid UTF-8 (and as UTF-16 when they
/// begin with a UTF-16 byte-order mark).
class CharsetConverter {
public:
    /// The text as UTF-8 bytes.
    static QByteArray toUtf8(const QString &text);

    /// Decodes file bytes: a UTF-8 or UTF-16 byte-order mark decides; without
    /// one, valid UTF-8 is UTF-8 and anything else Windows-1252.
    static QString decode(const QByteArray &bytes);

    /// Decodes Windows-1252 bytes (the five code points that code page leaves
    /// undefined map to the C1 control characters of the same value).
    static QString decodeWindows1252(const QByteArray &bytes);

    /// Writes the text as UTF-8 to `path`, atomically, replacing any file.
    static Status writeUtf8File(const QString &path, const QString &text);

    /// Reads a whole text file through `decode`.
    static Status readTextFile(const QString &path, QString &text);

    /// Rewrites a text file in place as UTF-8 (whatever `decode` read it as).
    static Status convertFileToUtf8(const QString &path);

    /// Splits a text into lines at CR LF, LF or a lone CR. A line break at
    /// the very end does not start another line; an empty text has no lines.
    static QStringList splitLines(const QString &text);
};

} // namespace qfm

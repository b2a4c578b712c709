#pragma once

#include "platform/base/Status.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qfm {

/// Whether `name` is one of a shelf's per-book support files: it begins with
/// "CP_" in any letter case. Its links are laid out for a book folder.
bool IsSupportFileName(const QString &name);

/// Copies the shelf's per-book support files (`IsSupportFileName`) into a
/// book folder under their names without the prefix, byte for byte,
/// replacing the book's copies. A final book lies one folder deeper, so in
/// its text files (by extension: htm, html, css, js, xml, xsl, txt, svg,
/// json) every "../../../../" becomes "../../../../../"; the files keep
/// their encoding, and other files are never touched.
/// Stops at the first file that cannot be copied or rewritten. A book's
/// copy that holds the bytes it would get already is left as it is. A "CP_"
/// entry that is a symbolic link is left out: it may lead to anyone's file.
/// `copied`, when given, receives the book's name of every file copied or
/// kept.
Status CopySupportFiles(const QString &shelfFolder, const QString &bookFolder, bool finalBook,
                        QStringList *copied = nullptr);

/// The bytes of a text file with one relative path prefix replaced by
/// another, in the file's own encoding: UTF-16 (by its byte-order mark) is
/// decoded and written back in the same byte order with its mark; UTF-8 and
/// single-byte texts are changed in place, so no other byte moves.
QByteArray ReplaceInTextBytes(const QByteArray &bytes, const QString &from, const QString &to);

} // namespace qfm

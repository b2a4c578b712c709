#pragma once

#include "core/MessageReporter.h"
#include "platform/base/Status.h"
#include "platform/xml/XmlDocument.h"

#include <QString>

#include <functional>

namespace qfm {

/// Opens a file with the program the desktop associates with its type.
/// When none opens it, shows `prompt` and returns false.
bool ShellOpenFile(const QString &file, const QString &prompt, MessageReporter &reporter,
                   const std::function<bool(const QString &)> &opener = {});

/// A caption as a window title: the language's texts are also menu
/// captions, whose "&" marks the key letter; a title shows the letter plain
/// ("&&" stands for one "&").
QString CaptionAsTitle(const QString &caption);

/// A page number as two digits at least: 7 gives "07", 12 "12", 123 "123".
QString PadTwoDigits(int value);

/// The path up to and including its last "/"; empty when it has none.
QString GetParentFolder(const QString &path);

/// The form of a path that components taking short paths accept; on Linux
/// every path is its own short form.
QString GetShortName(const QString &path);

/// Trims the path in the caller's variable and creates the folder (one level)
/// when it does not exist. Fails when the parent is missing or the path names
/// a file.
Status EnsureFolder(QString &path);

/// Sets the text of the element `parentPath + "/" + name`; when it is
/// missing, creates it as the first child of the element at `parentPath`.
/// Does nothing when there is no such parent.
void SetXmlNodeText(XmlDocument &doc, const QString &parentPath, const QString &name,
                    const QString &text);

/// Page text made plain for the book's text file: "[Empty]" removed, each
/// line break (CR LF, LF or CR) made a blank, markup removed. Stores the result in `text` and returns it.
QString CleanPageText(QString &text);

/// The text without markup (each tag becomes one blank) and without CR and
/// LF characters. A "<" without its ">" drops the rest of the text.
QString StripTags(const QString &text);

/// The folder's path followed by "/"; empty when the folder does not exist.
QString GetShortFolderPath(const QString &folder);
/// The file's path; empty when the file does not exist.
QString GetShortFilePath(const QString &file);

/// True when the file begins with the UTF-16 little-endian byte-order mark.
bool IsUnicodeFile(const QString &file);

} // namespace qfm

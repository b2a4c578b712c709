/*
 * Small standalone helpers: opening a file with the desktop, turning menu captions into titles,
 * path and folder checks, setting an XML element's text, and making page text plain. CleanPageText
 * relies on StripTags for its last step.
 */
#include "core/Procedures.h"

#include "platform/desktop/DesktopLauncher.h"
#include "platform/fs/FileSys.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace qfm {

bool ShellOpenFile(const QString &file, const QString &prompt, MessageReporter &reporter,
                   const std::function<bool(const QString &)> &opener)
{
    // A supplied opener replaces the desktop call, so the caller decides how the file is opened;
    // its false result leads to the same warning.
    const bool opened = opener ? opener(file) : DesktopLauncher::openUrl(QUrl::fromLocalFile(file));
    if (opened)
        return true;
    // Told, not asked: the desktop has no "Open With" choice to offer here;
    // a program is chosen for a type in the desktop's own settings.
    reporter.show(prompt, MessageReporter::Kind::Warning);
    return false;
}

QString CaptionAsTitle(const QString &caption)
{
    QString title;
    title.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&')) {
            title.append(caption.at(i));
            continue;
        }
        // A lone "&" is dropped and "&&" keeps one "&": "Save && E&xit" gives "Save & Exit". A
        // trailing "&" vanishes.
        if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&'))
            title.append(caption.at(++i));
    }
    return title;
}

QString PadTwoDigits(int value)
{
    return value < 10 ? QLatin1Char('0') + QString::number(value) : QString::number(value);
}

QString GetParentFolder(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // For "/a/b/c.txt" the result is "/a/b/"; a bare "c.txt" gives an empty text.
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString GetShortName(const QString &path)
{
    return path;
}

Status EnsureFolder(QString &path)
{
    path = path.trimmed();
    const QFileInfo info(path);
    if (info.isDir())
        return Status::success();
    if (info.exists())
        return Status::failure(QStringLiteral("%1 is a file, not a folder.").arg(path));
    // QDir::mkdir creates one level only, so a missing parent makes this step fail.
    if (!QDir().mkdir(path))
        return Status::failure(QStringLiteral("The folder %1 could not be created.").arg(path));
    return Status::success();
}

void SetXmlNodeText(XmlDocument &doc, const QString &parentPath, const QString &name,
                    const QString &text)
{
    XmlElement existing = doc.selectElement(parentPath + QLatin1Char('/') + name);
    if (!existing.isNull()) {
        existing.setText(text);
        return;
    }
    XmlElement parent = doc.selectElement(parentPath);
    if (parent.isNull())
        return;
    XmlElement created = doc.createElement(name);
    created.setText(text);
    // The new element goes first among the parent's children, ahead of any existing ones.
    parent.insertBefore(created, parent.firstChild());
}

QString CleanPageText(QString &text)
{
    QString plain = text;
    plain.remove(QStringLiteral("[Empty]"));
    // Pages typed here end their lines in LF alone, and so does every page
    // read back from the book XML: each kind of line break parts two words.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // Breaks become blanks before the markup is removed, so the words on either side of a break
    // stay apart.
    plain.replace(lineBreak, QStringLiteral(" "));
    text = StripTags(plain);
    return text;
}

QString StripTags(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool inMarkup = false;
    // Traced: "a<b>x</b> c" gives "a x  c". Each "<" leaves one blank, the tag's contents are
    // skipped, and a ">" outside markup is kept as text.
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            continue;
        if (c == QLatin1Char('<')) {
            out += QLatin1Char(' ');
            inMarkup = true;
            continue;
        }
        if (c == QLatin1Char('>') && inMarkup) {
            inMarkup = false;
            continue;
        }
        if (!inMarkup)
            out += c;
    }
    return out;
}

QString GetShortFolderPath(const QString &folder)
{
    return QFileInfo(folder).isDir() ? folder + QLatin1Char('/') : QString();
}

QString GetShortFilePath(const QString &file)
{
    return QFileInfo(file).isFile() ? file : QString();
}

bool IsUnicodeFile(const QString &file)
{
    return FileSys::isUtf16LeFile(file);
}

} // namespace qfm

/*
 * Walks a bookshelf's type, category, format and book folders into an XML table of contents and a
 * flat list of books, then turns that list and each book's qframe.txt into the search script.
 * BuildShelfContents runs first: the ShelfBook list it fills gives BuildUrlsScript each book's
 * folder and url, and a book's index in that list is the number its search entries carry. Both
 * builders ask the optional stopped callback once per book; a stop returns ShelfContentsStopped
 * and leaves toc and books holding only the books done so far.
 */
#include "publish/ShelfContents.h"

#include "book/clsLab.h"
#include "platform/fs/FileSys.h"
#include "platform/text/CharsetConverter.h"
#include "platform/xml/XmlDocument.h"
#include "publish/PageText.h"
#include "publish/ScriptText.h"

#include <QDateTime>
#include <QFileInfo>

namespace qfm {

namespace {

QString aliasOf(QString name)
{
    return clsLab::StripOrderPrefix(name);
}

bool isSupportFolder(const QString &name)
{
    return name.startsWith(QLatin1Char('_'));
}

XmlElement appendLevel(XmlElement parent, const QString &element, const QString &name)
{
    // The new element is returned so the caller can nest the next level under it.
    XmlElement level = parent.appendElement(element);
    level.setAttribute(QStringLiteral("name"), name);
    level.setAttribute(QStringLiteral("alias"), aliasOf(name));
    return level;
}

QString firstElementText(const XmlDocument &book, const QString &name)
{
    const QList<XmlElement> found = PageText::elementsByTagName(book.root(), name);
    return found.isEmpty() ? QString() : found.first().text();
}

void appendBook(XmlDocument &toc, XmlElement format, const QString &folder, const QString &name)
{
    XmlElement qframe = format.appendElement(QStringLiteral("qframe"));
    qframe.appendTextElement(QStringLiteral("title"), name);
    qframe.appendTextElement(QStringLiteral("alias"), aliasOf(name));

    const QString finalFolder = FileSys::resolveName(folder, QStringLiteral("final"));
    const bool final = QFileInfo(finalFolder).isDir();
    qframe.setAttribute(QStringLiteral("version"),
                        final ? QStringLiteral("Final") : QStringLiteral("Draft"));

    // A book without a readable book file still gets its entry, empty.
    XmlDocument book;
    (void)book.load(FileSys::resolveName(folder, QStringLiteral("qframe.xml")));
    // slidecount is the number of page elements found under the root, so three page elements give
    // "3".
    const QList<XmlElement> pages =
        PageText::elementsByTagName(book.root(), QStringLiteral("page"));
    qframe.appendTextElement(QStringLiteral("slidecount"), QString::number(pages.size()));

    XmlElement titles = qframe.appendElement(QStringLiteral("pageTitles"));
    for (const XmlElement &page : pages) {
        // A page without a title element adds nothing, so pageTitles can hold fewer entries than
        // slidecount.
        const XmlElement title = page.firstChildElement(QStringLiteral("title"));
        if (!title.isNull())
            titles.appendChild(toc.importNode(title, true));
    }

    // Wrapping the text in CDATA keeps it as it is; a book with no pages gets an empty CDATA
    // section.
    const QString firstText = pages.isEmpty() ? QString() : PageText::firstContentChild(pages.first()).text();
    qframe.appendElement(QStringLiteral("firstPageText")).appendChild(toc.createCData(firstText));

    qframe.appendTextElement(QStringLiteral("keywords"),
                             firstElementText(book, QStringLiteral("keywords")));
    qframe.appendTextElement(QStringLiteral("description"),
                             firstElementText(book, QStringLiteral("description")));
    // A final book's date comes from slide01.htm in its final folder, any other from the book
    // folder; a missing page gives an empty ldate.
    qframe.appendTextElement(QStringLiteral("ldate"), BookDateText(final ? finalFolder : folder));
}

/// The line without the blanks around it (only blanks: a tab is text).
QString trimBlanks(const QString &line)
{
    // Example: "  a\tb  " gives "a\tb", and an all-blank line gives an empty string once start
    // reaches end.
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && line.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && line.at(end - 1) == QLatin1Char(' '))
        --end;
    return line.mid(start, end - start);
}

QString searchEntry(qsizetype book, const QString &line)
{
    QString number = QString::number(book);
    // Indexes below 10 get one leading blank: 3 gives " 3", 12 gives "12", and 123 stays three
    // characters wide.
    if (number.size() < 2)
        number.prepend(QLatin1Char(' '));
    QString entry =
        number + QLatin1Char(' ') + trimBlanks(line).replace(QLatin1Char('"'), QLatin1Char(' '));
    // Lower-casing and the ". " replacement run last. Example: book 3 and line ' Hello. "World" '
    // trim to 'Hello. "World"', lose their quotes to 'Hello.  World ', and end as " 3 hello  world
    // ", the trailing blank kept from the replaced quote.
    return entry.toLower().replace(QStringLiteral(". "), QStringLiteral(" "));
}

} // namespace

Status ShelfContentsStopped()
{
    return Status::failure(QStringLiteral("The contents were stopped before they were whole."));
}

QString ShelfDateText(const QDate &date)
{
    // right(2) of a one-digit year is the whole string, so year 5 gives "5".
    return QStringLiteral("%1/%2/%3")
        .arg(date.month())
        .arg(date.day())
        .arg(QString::number(date.year()).right(2));
}

QString BookDatePage()
{
    return QStringLiteral("slide01.htm");
}

QString BookDateText(const QString &pageFolder)
{
    const QFileInfo page(FileSys::resolveName(pageFolder, BookDatePage()));
    // The date is the page's modification date; a path that is no file gives an empty text.
    return page.isFile() ? ShelfDateText(page.lastModified().date()) : QString();
}

Status BuildShelfContents(const QString &shelf, const QString &libName, XmlDocument &toc,
                          QList<ShelfBook> &books, const std::function<bool()> &stopped)
{
    // Cleared first, so no entries from an earlier call survive a failed or stopped walk.
    books.clear();
    if (!QFileInfo(shelf).isDir())
        return Status::failure(
            QStringLiteral("The bookshelf folder %1 does not exist.").arg(shelf));

    XmlElement root = toc.createRoot(QStringLiteral("bookshelf"));
    root.setAttribute(QStringLiteral("name"), libName);
    // Levels with no subfolders get no element. A type whose subfolders are all skipped or empty
    // still gets a category element, which is left empty.
    for (const QString &type : FileSys::subfolderNames(shelf)) {
        if (isSupportFolder(type))
            continue;
        const QString typeFolder = FileSys::join(shelf, type);
        const QStringList categories = FileSys::subfolderNames(typeFolder);
        if (categories.isEmpty())
            continue;
        XmlElement category = appendLevel(root, QStringLiteral("category"), type);
        for (const QString &sub : categories) {
            if (isSupportFolder(sub))
                continue;
            const QString subFolder = FileSys::join(typeFolder, sub);
            const QStringList formats = FileSys::subfolderNames(subFolder);
            if (formats.isEmpty())
                continue;
            XmlElement subcategory = appendLevel(category, QStringLiteral("subcategory"), sub);
            for (const QString &formatName : formats) {
                const QString formatFolder = FileSys::join(subFolder, formatName);
                const QStringList names = FileSys::subfolderNames(formatFolder);
                if (names.isEmpty())
                    continue;
                XmlElement format = appendLevel(subcategory, QStringLiteral("format"), formatName);
                for (const QString &name : names) {
                    // Asked before each book, so a stop keeps the books already appended.
                    if (stopped && stopped())
                        return ShelfContentsStopped();
                    const QString folder = FileSys::join(formatFolder, name);
                    appendBook(toc, format, folder, name);
                    // Example: type "Art", sub "Maps", format "Web" and book "01 Intro" give the
                    // url "Art/Maps/Web/01 Intro".
                    books.append({folder, type + QLatin1Char('/') + sub + QLatin1Char('/') +
                                              formatName + QLatin1Char('/') + name});
                }
            }
        }
    }
    return Status::success();
}

Status BuildUrlsScript(const QList<ShelfBook> &books, const QString &noiseWords, QString &script,
                       const std::function<bool()> &stopped)
{
    QString urls;
    QString texts;
    for (qsizetype index = 0; index < books.size(); ++index) {
        if (stopped && stopped())
            return ShelfContentsStopped();
        // Each book gets its url before its text file is checked, so urls stays aligned with
        // books.
        urls += JsonString(books.at(index).url) + QLatin1Char(',');
        const QString textFile =
            FileSys::resolveName(books.at(index).folder, QStringLiteral("qframe.txt"));
        if (!QFileInfo(textFile).isFile())
            continue;
        QString text;
        // A read failure returns at once, leaving script as it was.
        if (Status read = CharsetConverter::readTextFile(textFile, text); !read)
            return read;
        // Entries carry the book's place in `urls`, so a book without a
        // text shifts no other book's hits.
        for (const QString &line : CharsetConverter::splitLines(text))
            texts +=
                QStringLiteral("\r\n") + JsonString(searchEntry(index, line)) + QLatin1Char(',');
    }
    // Each array ends with an empty string literal, so the last entry's trailing comma stays valid
    // and an empty book list still gives one-entry arrays. Noise words "a an" give /\s(a|an)\s/.
    script = QStringLiteral("var urls = new Array(") + urls + QStringLiteral("\"\"); ") +
             QStringLiteral("var qframeText = new Array(") + texts + QStringLiteral("\"\"); ") +
             QStringLiteral("var noiseWords = /\\s(") + NoiseWordAlternatives(noiseWords) +
             QStringLiteral(")\\s/;");
    return Status::success();
}

} // namespace qfm

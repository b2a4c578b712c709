/*
 * Edits an existing book's properties through its qframe.xml. load reads the file into a kept
 * document, fills the fields from its first matching elements and from the book object, and copies
 * the shelf's picture options into the capture settings. save writes the fields into the book
 * object and, in some cases, into that same document before saving it. load must run first: save
 * refuses when the file exists but was not loaded, and it edits m_doc as load left it.
 */
#include "editor/BookProperties.h"

#include "book/clsLab.h"
#include "core/AppState.h"
#include "core/Procedures.h"
#include "platform/fs/FileSys.h"
#include "publish/ShelfOptions.h"

#include <QFileInfo>

#include <cstdint>
#include <optional>

namespace qfm {

namespace {

QString firstElementText(const XmlDocument &doc, const char *name)
{
    // `//name` searches the whole document and takes the first element with that name.
    return doc.selectElement(QStringLiteral("//") + QLatin1String(name)).text();
}

} // namespace

BookProperties::BookProperties(AppState &app, clsLab &book, QString bookFolder)
    : m_app(app), m_book(book), m_folder(FileSys::toSlashes(std::move(bookFolder)))
{
    // Trailing slashes are dropped so bookFile adds exactly one: `/books/b1//` becomes
    // `/books/b1`, while a lone `/` is kept.
    while (m_folder.size() > 1 && m_folder.endsWith(QLatin1Char('/')))
        m_folder.chop(1);
}

QString BookProperties::bookFile() const
{
    return m_folder + QStringLiteral("/qframe.xml");
}

BookPropertiesFields BookProperties::load()
{
    BookPropertiesFields fields;
    // Reset first, so a reload never keeps an earlier success or error.
    m_loaded = false;
    m_loadError.clear();
    // A missing file is not an error: m_loaded stays false and m_loadError empty, and save then
    // writes nothing to disk.
    if (QFileInfo::exists(bookFile())) {
        if (const Status loaded = m_doc.load(bookFile()); loaded)
            m_loaded = true;
        else
            m_loadError = loaded.message();
    }
    if (m_loaded) {
        const QString key = firstElementText(m_doc, "bookCopyright");
        fields.owner = firstElementText(m_doc, "bookCopyrightOwner");
        fields.year = firstElementText(m_doc, "bookCopyrightYear");
        fields.author = firstElementText(m_doc, "bookAuthor");
        fields.email = firstElementText(m_doc, "bookAuthorEmail");
        if (!key.isEmpty() && m_app.CopyrightTexts.contains(key))
            fields.copyrightText = m_app.CopyrightTexts.value(key);
        if (!key.isEmpty() && key != QStringLiteral("ind"))
            fields.indCopy = BookPropertiesFields::IndCopy::Cleared;
    }
    readShelfPictureOptions();
    // The book's own reading decides whether the file can be saved: a file
    // that parses but holds a value the book cannot take is refused too.
    if (const Status read = m_book.ReadLab(); !read && m_loaded) {
        m_loaded = false;
        m_loadError = read.message();
    }
    fields.keywords = m_book.bookKeywords;
    fields.description = m_book.Description;
    return fields;
}

void BookProperties::readShelfPictureOptions()
{
    // Read as every other reader of the shelf's options reads them. Each
    // value is taken as far as the file goes; anything amiss ends the
    // reading without a message.
    const ShelfOptionsSnapshot options;
    const std::optional<bool> highRes =
        options.value(m_book.TopDir, QStringLiteral("saveHighRes")).toBool();
    if (!highRes)
        return;
    m_app.VidDisplay.saveHighRes = *highRes;
    const ShelfOptionValue compression =
        options.value(m_book.TopDir, QStringLiteral("imgCompression"));
    std::int16_t quality = 0;
    // The compression is taken only as text that converts to a 16-bit integer; for example `75`
    // sets 75.0.
    if (!compression.isText() || !IShelfOptions::toInteger(compression.toText(), quality))
        return;
    m_app.VidDisplay.setCompression(float(quality));
}

QStringList BookProperties::copyrightChoices() const
{
    return m_app.CopyrightTexts.Values();
}

Status BookProperties::save(const BookPropertiesFields &fields)
{
    const bool fileExists = QFileInfo::exists(bookFile());
    // The refusal comes before the book object is touched; trimmed drops the trailing space when
    // m_loadError is empty.
    if (fileExists && !m_loaded)
        return Status::failure(QStringLiteral("The book file %1 could not be read, so the book's properties "
                                              "were not saved. %2")
                                   .arg(bookFile(), m_loadError)
                                   .trimmed());

    m_book.bookKeywords = fields.keywords;
    m_book.Description = fields.description;
    QString key;
    if (fields.copyrightText.size() > 4 && fields.indCopy != BookPropertiesFields::IndCopy::Ticked) {
        for (int i = 0; i < m_app.CopyrightTexts.count(); ++i) {
            if (m_app.CopyrightTexts.valueAt(i) != fields.copyrightText)
                continue;
            key = m_app.CopyrightTexts.keyAt(i);
            const QString root = QStringLiteral("/quillframe");
            SetXmlNodeText(m_doc, root, QStringLiteral("bookCopyright"), key);
            SetXmlNodeText(m_doc, root, QStringLiteral("bookCopyrightOwner"), fields.owner);
            SetXmlNodeText(m_doc, root, QStringLiteral("bookCopyrightYear"), fields.year);
            SetXmlNodeText(m_doc, root, QStringLiteral("bookAuthor"), fields.author);
            SetXmlNodeText(m_doc, root, QStringLiteral("bookAuthorEmail"), fields.email);
        }
        m_book.BookCopyrightOwner = fields.owner;
        m_book.BookCopyrightYear = fields.year;
        m_book.BookAuthor = fields.author;
        m_book.BookAuthorEmail = fields.email;
    }
    Status saved = Status::success();
    // With no file nothing is written, yet the book object still takes the new values.
    if (fileExists)
        saved = m_doc.save(bookFile());
    m_book.BookCopyright = key;
    m_app.VidDisplay.saveHighRes =
        GetShelfOption(m_book.TopDir, QStringLiteral("saveHighRes")).toBool().value_or(false);
    return saved;
}

} // namespace qfm

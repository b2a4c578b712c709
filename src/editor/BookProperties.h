#pragma once

#include "platform/base/Status.h"
#include "platform/xml/XmlDocument.h"

#include <QString>
#include <QStringList>

namespace qfm {

struct AppState;
class clsLab;

/// What the book-properties dialog's fields hold.
struct BookPropertiesFields {
    /// The three states of the "individual copyright" box.
    enum class IndCopy { Cleared, Ticked, Undecided };

    QString description;
    QString keywords;
    QString author;
    QString email;
    QString copyrightText; ///< the copyright box's text
    QString owner;
    QString year;
    IndCopy indCopy = IndCopy::Undecided;
};

/// The book-properties dialog's work: reads an existing book's fields from
/// its `qframe.xml` and its shelf's picture options, and writes the changed
/// fields back into the file and the book object. The file is written only
/// when it was read without error, and atomically, so a book whose file
/// does not parse is never replaced by an empty document.
class BookProperties {
public:
    /// `book` is the book object the main window made from the selected node;
    /// `bookFolder` the book's folder (its `qframe.xml` is edited).
    BookProperties(AppState &app, clsLab &book, QString bookFolder);

    /// Reads the book file and the shelf options (into the capture settings)
    /// and the book into `book`; returns the fields to show. A missing or
    /// unreadable file leaves the author, copyright and owner fields empty.
    BookPropertiesFields load();

    /// The copyright texts to offer, in their order.
    QStringList copyrightChoices() const;

    /// OK: keywords and description into the book; with a copyright text of
    /// more than four characters and the individual box not ticked, the
    /// copyright key (of the last entry with that text), owner, year, author
    /// and e-mail into the file and the book; the file saved; the shelf's
    /// `saveHighRes` into the capture settings. Fails, changing nothing,
    /// when the file exists but was not read; fails when the save fails.
    Status save(const BookPropertiesFields &fields);

    QString bookFile() const;
    /// Why the book file was not read; empty when it was (or is missing).
    const QString &loadError() const { return m_loadError; }

private:
    void readShelfPictureOptions();

    AppState &m_app;
    clsLab &m_book;
    QString m_folder;
    XmlDocument m_doc;
    bool m_loaded = false;
    QString m_loadError;
};

} // namespace qfm

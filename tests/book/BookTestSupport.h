// Shared pieces of the book tests: a program state with a recording
// reporter, a temporary shelf, shelf options from a table, pictures whose
// size tells where they came from, and a plain description of a book.
#pragma once

#include "TestSupport.h"
#include "book/IShelfOptions.h"
#include "book/clsLab.h"
#include "core/AppState.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

namespace qfm::test {

/// Shelf options answered from a table of the texts the file would hold;
/// every other option is missing.
class FakeShelfOptions : public IShelfOptions {
public:
    ShelfOptionValue value(const QString &folder, const QString &key) const override
    {
        folders << folder;
        return ShelfOptionValue::fromFileText(values.value(key));
    }
    QString elementText(const QString &folder, const QString &name) const override
    {
        folders << folder;
        return values.value(name);
    }

    QHash<QString, QString> values;
    mutable QStringList folders;
};

/// A temporary shelf and the program state a book needs.
class BookFixture {
public:
    BookFixture() { app.reporter = &reporter; }

    /// The shelf folder, with its final "/".
    QString shelf() const { return dir.path() + QStringLiteral("/shelf/"); }

    /// A book on the shelf whose folder exists: Software/Editors/Books/<name>.
    clsLab makeBook(const QString &name = QStringLiteral("Intro"),
                    const IShelfOptions *options = nullptr)
    {
        clsLab book(app, options);
        book.TopDir = shelf();
        book.LabType = QStringLiteral("Software");
        book.LabCategory = QStringLiteral("Editors");
        book.CurrentFormat = QStringLiteral("Book");
        book.LabName = name;
        QDir().mkpath(book.labPath());
        return book;
    }

    QTemporaryDir dir;
    RecordingReporter reporter;
    AppState app;
};

/// Writes a real picture (so that its size can be read back), in the
/// format its extension names.
inline void writePicture(const QString &path, int width, int height)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

/// A picture file's size; invalid when it cannot be read.
inline QSize pictureSize(const QString &path)
{
    return QImageReader(path).size();
}

/// The format of a picture file's bytes ("png", "jpeg").
inline QByteArray pictureFormat(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.format();
}

/// Everything a book holds, as texts, to compare two states of a book.
inline QStringList describe(const clsLab &book)
{
    clsLab copy = book;
    QStringList out{copy.TopDir,
                    copy.LabType,
                    copy.LabCategory,
                    copy.CurrentFormat,
                    copy.LabName,
                    copy.Version,
                    copy.BookAuthor,
                    copy.BookAuthorEmail,
                    copy.BookCopyright,
                    copy.BookCopyrightYear,
                    copy.BookCopyrightOwner,
                    copy.Description,
                    copy.bookKeywords,
                    copy.soundFileName,
                    QString::number(copy.displaySecs()),
                    QString::number(copy.SlideIndex)};
    const int pages = copy.MaxCount();
    out << QString::number(pages);
    for (int page = 1; page <= pages; ++page) {
        copy.SlideIndex = std::int16_t(page);
        out << copy.CurrentText() << copy.CurrentPic() << copy.CurrentMediaWidth().toString()
            << copy.CurrentMediaHeight().toString() << copy.CurrentAuthor() << copy.CurrentSAuthor()
            << copy.CurrentKeywords() << copy.currentPicLabel() << copy.CurrentCopyright()
            << copy.CurrentAuthorEmail() << copy.CurrentTitle();
    }
    return out;
}

/// Appends a page after the last one and stands on it (never autosaves).
inline void addPage(clsLab &book)
{
    book.SlideIndex = book.MaxCount();
    ASSERT_TRUE(book.NextSlideNoSave().ok());
}

} // namespace qfm::test

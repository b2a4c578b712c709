// The crash tests' second process and the large book it works on: the
// child (qfm_page_change_child) reports each file it renames or removes
// and waits for a go-ahead, so that a test ends it with SIGKILL at the very
// moment it chooses; the book's pictures tell which page and folder each
// belongs to, so that a reader can check every page after the crash.
#pragma once

#include "BookTestSupport.h"
#include "SteppedChild.h"

#include "core/BookLock.h"
#include "platform/fs/FileSys.h"

#include <QDirIterator>
#include <QFile>

namespace qfm::test {

constexpr int kPages = 300;
// Where a page change keeps its plan while it is under way.
inline const QString kJournal = QStringLiteral(".qframe.journal");
inline const QString kFolders[] = {QString(), QStringLiteral("highres/"),
                                   QStringLiteral("thumbnails/")};

inline QString pictureName(int page, int origin)
{
    // Every seventh picture a JPEG: renumbering keeps each extension.
    return QStringLiteral("pic%1%2")
        .arg(page, 2, 10, QLatin1Char('0'))
        .arg(origin % 7 == 0 ? QStringLiteral(".jpg") : QStringLiteral(".png"));
}

inline QString pageText(int origin)
{
    return QStringLiteral("text of page %1").arg(origin);
}

/// The book every run starts from: page n says so in its text, and each
/// copy of its picture is n pixels wide and as high as its folder's number,
/// so that a picture tells which page and folder it belongs to.
inline void makeTemplate(BookFixture &fixture, const QString &name)
{
    clsLab book = fixture.makeBook(name);
    for (int origin = 1; origin <= kPages; ++origin) {
        addPage(book);
        book.setCurrentText(pageText(origin));
        book.setCurrentPic(pictureName(origin, origin));
        for (int f = 0; f < 3; ++f)
            writePicture(book.labPath() + kFolders[f] + pictureName(origin, origin), origin, f + 1);
    }
    ASSERT_TRUE(book.LabToXMLFile().ok()) << fixture.reporter.texts().join('\n').toStdString();
    writeFile(book.labPath() + QStringLiteral("slide01.htm"), "generated");
    writeFile(book.labPath() + QStringLiteral("lab01.htm"), "generated");
}

inline void copyBook(const QString &from, const QString &to)
{
    ASSERT_TRUE(!QFileInfo::exists(to) || QDir(to).removeRecursively());
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // Not synced to disk, unlike a copy through QFile::copy: nine
        // hundred pictures each run.
        writeFile(to + source.mid(from.size()), readFile(source));
    }
}

/// Runs the page change child with `arguments`; see `runChildAndKill`.
inline bool runAndKill(const QStringList &arguments, const Moment &moment,
                       QByteArray *printed = nullptr)
{
    return runChildAndKill(QFM_PAGE_CHANGE_CHILD, arguments, moment, printed);
}

/// Reads the book as the editor and every command do, and checks that it
/// is the book before the change or after it, every page with its own
/// pictures in all three folders and its text in the book text, and that
/// no file of the change is left.
inline void expectWholeBook(BookFixture &fixture, bool insert, int at, const char *what)
{
    SCOPED_TRACE(what);
    clsLab book = fixture.makeBook(QStringLiteral("Big"));
    const Status read = book.readLabFile();
    ASSERT_TRUE(read.ok()) << read.message().toStdString();
    const QString folder = book.labPath();

    const int count = book.MaxCount();
    QList<int> origins;
    int newPage = 0;
    QStringList files[3];
    QStringList texts;
    for (int page = 1; page <= count; ++page) {
        book.SlideIndex = std::int16_t(page);
        const QString text = book.CurrentText();
        texts << text;
        if (!text.startsWith(QStringLiteral("text of page "))) {
            EXPECT_EQ(newPage, 0) << "a second new page at " << page;
            newPage = page;
            EXPECT_EQ(book.CurrentPic(), QStringLiteral("[Empty]"));
            continue;
        }
        const int origin = text.mid(13).toInt();
        origins << origin;
        const QString pic = pictureName(page, origin);
        ASSERT_EQ(book.CurrentPic(), pic) << "page " << page;
        for (int f = 0; f < 3; ++f) {
            files[f] << pic;
            ASSERT_EQ(pictureSize(folder + kFolders[f] + pic), QSize(origin, f + 1))
                << "page " << page << " shows another page's picture in "
                << (kFolders[f] + pic).toStdString();
        }
    }

    QList<int> before;
    for (int origin = 1; origin <= kPages; ++origin)
        before << origin;
    QList<int> after = before;
    if (!insert)
        after.removeAt(at - 1);
    const bool changed = count != kPages;
    if (changed) {
        EXPECT_EQ(origins, after);
        EXPECT_EQ(newPage, insert ? at : 0);
    } else {
        EXPECT_EQ(origins, before);
        EXPECT_EQ(newPage, 0);
    }
    // The generated pages go with the change, or stay with the book as it was.
    EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("slide01.htm")), !changed);
    EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("lab01.htm")), !changed);

    for (int f = 0; f < 3; ++f) {
        files[f].sort(Qt::CaseInsensitive);
        EXPECT_EQ(FileSys::fileNames(folder + kFolders[f], {QStringLiteral("pic*")}), files[f])
            << kFolders[f].toStdString();
        // The lock of the killed editor may stay: the next one takes it over.
        QStringList hidden = FileSys::fileNames(folder + kFolders[f], {QStringLiteral(".*")});
        hidden.removeAll(BookLock::fileName());
        EXPECT_EQ(hidden, QStringList()) << kFolders[f].toStdString();
    }
    QString bookText = QString::fromUtf8(readFile(folder + QStringLiteral("qframe.txt")));
    bookText.chop(2);
    for (QString &text : texts)
        text.remove(QStringLiteral("[Empty]"));
    EXPECT_EQ(bookText.split(QStringLiteral("\r\n")), texts);
}

} // namespace qfm::test

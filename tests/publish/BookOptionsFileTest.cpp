// The book options are kept in the book file: saving them after a crash cut
// a page change short must not hide which side of the change the book is on.
#include "publish/BookOptionsFile.h"

#include "PageChangeChildProcess.h"

using namespace qfm;
using namespace qfm::test;

TEST(BookOptionsFile, SavedAfterACrashKeepsEveryPageWithItsPictures)
{
    BookFixture fixture;
    makeTemplate(fixture, QStringLiteral("Template"));
    const QString folder = fixture.makeBook(QStringLiteral("Big")).labPath();
    copyBook(fixture.makeBook(QStringLiteral("Template")).labPath(), folder);
    // The insertion is killed once the book file holds the new page, before
    // its journal is gone.
    ASSERT_TRUE(runAndKill({QStringLiteral("insert"), fixture.shelf().chopped(1),
                            QStringLiteral("Big"), QStringLiteral("4")},
                           {"the change", INT_MAX, "rename", "qframe.xml", 1}));
    ASSERT_TRUE(QFileInfo::exists(folder + kJournal));

    // The author opens the book's options first and saves them.
    BookOptionsFile options;
    ASSERT_TRUE(options.load(folder).ok());
    options.setText(QStringLiteral("bookAuthor"), QStringLiteral("Someone else"));
    ASSERT_TRUE(options.save().ok());

    expectWholeBook(fixture, true, 4, "after the options were saved");
    clsLab book = fixture.makeBook(QStringLiteral("Big"));
    ASSERT_TRUE(book.readLabFile().ok());
    EXPECT_EQ(book.BookAuthor, QStringLiteral("Someone else"));
}

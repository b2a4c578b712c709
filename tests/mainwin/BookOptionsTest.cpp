// The book options dialog: the book's copyright in its book file.
#include "mainwin/frmQframeOptions.h"
#include "ShelfDialogFixture.h"
#include "platform/xml/XmlDocument.h"

#include <QLineEdit>
#include <QPushButton>

using namespace qfm;

namespace {

using BookOptionsTest = test::ShelfDialogFixture;

QString copyrightOf(const QString &book)
{
    XmlDocument doc;
    EXPECT_TRUE(doc.load(book + QStringLiteral("/qframe.xml")));
    const XmlElement first = doc.root().firstChildElement();
    EXPECT_EQ(first.name(), QStringLiteral("bookCopyright"));
    return first.text();
}

TEST_F(BookOptionsTest, OkWritesTheCopyrightAsTheFirstElementAndChangesItInPlace)
{
    const QString book = path(QStringLiteral("Book"));
    test::writeFile(book + QStringLiteral("/qframe.xml"),
                    "<?xml version=\"1.0\"?><quillframe><title>T</title><pages><page/></pages></quillframe>");
    {
        // Each dialog sits in its own block, so it is gone before the file is read back and before
        // the next dialog opens on the same book.
        frmQframeOptions dialog(app, book, path(QString()));
        EXPECT_TRUE(dialog.findChild<QLineEdit *>(QStringLiteral("txtCopyright"))->text().isEmpty());
        dialog.findChild<QLineEdit *>(QStringLiteral("txtCopyright"))->setText(QStringLiteral("(c) 2026 Ada"));
        dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    }
    EXPECT_EQ(copyrightOf(book), QStringLiteral("(c) 2026 Ada"));
    {
        frmQframeOptions dialog(app, book, path(QString()));
        EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("txtCopyright"))->text(), QStringLiteral("(c) 2026 Ada"));
        // Four characters or fewer are not written.
        dialog.findChild<QLineEdit *>(QStringLiteral("txtCopyright"))->setText(QStringLiteral("Ada"));
        dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    }
    EXPECT_EQ(copyrightOf(book), QStringLiteral("(c) 2026 Ada"));
    XmlDocument doc;
    ASSERT_TRUE(doc.load(book + QStringLiteral("/qframe.xml")));
    // Exactly one bookCopyright, with title untouched: the earlier writes changed the element in
    // place rather than adding another beside it.
    EXPECT_EQ(doc.root().childElements(QStringLiteral("bookCopyright")).size(), 1);
    EXPECT_EQ(doc.root().firstChildElement(QStringLiteral("title")).text(), QStringLiteral("T"));
}

TEST_F(BookOptionsTest, ABookFileThatDoesNotReadIsNeverWrittenOver)
{
    const QString book = path(QStringLiteral("Broken"));
    // The file stops inside an element, so it cannot be parsed as XML.
    const QByteArray broken = "<quillframe><title>half a book";
    test::writeFile(book + QStringLiteral("/qframe.xml"), broken);
    for (const char *typed : {"", "a longer copyright"}) {
        // Cleared on each round, so the single message expected below belongs to this round's OK.
        reporter.messages.clear();
        frmQframeOptions dialog(app, book, path(QString()));
        dialog.findChild<QLineEdit *>(QStringLiteral("txtCopyright"))->setText(QString::fromLatin1(typed));
        EXPECT_TRUE(reporter.messages.isEmpty()) << "nothing said before OK";
        dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        EXPECT_EQ(test::readFile(book + QStringLiteral("/qframe.xml")), broken) << typed;
        // The user is told that the copyright was not stored.
        ASSERT_EQ(reporter.messages.size(), 1) << typed;
        EXPECT_TRUE(reporter.messages[0].text.startsWith(text("cpnoread"))) << typed;
    }
    // A folder without a book file gets none.
    const QString empty = path(QStringLiteral("Empty"));
    ASSERT_TRUE(QDir().mkpath(empty));
    reporter.messages.clear();
    // This folder has no qframe.xml. OK must report it, naming the folder, and must not create the
    // file.
    frmQframeOptions dialog(app, empty, path(QString()));
    dialog.findChild<QLineEdit *>(QStringLiteral("txtCopyright"))->setText(QStringLiteral("a longer copyright"));
    dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    EXPECT_FALSE(QFileInfo::exists(empty + QStringLiteral("/qframe.xml")));
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.contains(text("cpnoread")));
    EXPECT_TRUE(reporter.contains(empty));
}

} // namespace

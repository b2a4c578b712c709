// The web-bookshelves dialog: the grid from the configuration file, the
// rebuilt list, and a refused list that leaves the old one in place.
#include "mainwin/frmWebBookshelves.h"
#include "mainwin/WebBookshelfList.h"
#include "ShelfDialogFixture.h"

#include <QPushButton>
#include <QTableWidget>

using namespace qfm;

namespace {

// Each test starts from two web shelves, whose keys carry a "web:" prefix, set between two local
// ones. This lets a test see whether the rebuilt list moves the web shelves ahead of the local
// ones.
class WebBookshelvesTest : public test::ShelfDialogFixture {
protected:
    void SetUp() override
    {
        ShelfDialogFixture::SetUp();
        app.Bookshelves.Add(QStringLiteral("Local A"), path(QStringLiteral("a")));
        app.Bookshelves.Add(QStringLiteral("web:Old"), QStringLiteral("http://old.example/shelf"));
        app.Bookshelves.Add(QStringLiteral("Local B"), path(QStringLiteral("b")));
        app.Bookshelves.Add(QStringLiteral("web:Secure"), QStringLiteral("https://secure.example/shelf"));
        // The dialog fills its grid from the saved configuration file, so the shelves must be
        // written out before any dialog is made.
        ASSERT_TRUE(SaveSettings(app));
    }

    // The grid and buttons are found by object name. A name the dialog lacks gives a null pointer,
    // which the helpers below use without a check.
    QTableWidget *grid(frmWebBookshelves &dialog) { return dialog.findChild<QTableWidget *>(QStringLiteral("fg2")); }
    void setCell(frmWebBookshelves &dialog, int row, int column, const QString &text)
    {
        grid(dialog)->item(row, column)->setText(text);
    }
    void click(frmWebBookshelves &dialog, const char *button)
    {
        dialog.findChild<QPushButton *>(QLatin1String(button))->click();
    }
};

TEST_F(WebBookshelvesTest, TheGridShowsTheFileAndOkPutsTheWebShelvesFirst)
{
    frmWebBookshelves dialog(app);
    // The grid rows are the titles with the "web:" prefix removed, in file order, so Old comes
    // before Secure.
    const QList<WebShelfRow> expected = {{QStringLiteral("Old"), QStringLiteral("http://old.example/shelf")},
                                         {QStringLiteral("Secure"), QStringLiteral("https://secure.example/shelf")}};
    EXPECT_EQ(dialog.rows(), expected);

    // Add appends a third row (index 2) after the two loaded ones. Deleting the current row 0 then
    // drops Old, leaving Secure, New and then the local shelves in their old order.
    click(dialog, "btnAdd");
    setCell(dialog, 2, 0, QStringLiteral("New"));
    setCell(dialog, 2, 1, QStringLiteral("https://new.example/"));
    grid(dialog)->setCurrentCell(0, 0);
    click(dialog, "btnDel");
    click(dialog, "btnOK");

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // A successful OK reports exactly one message, the "rstt" text.
    EXPECT_EQ(reporter.texts(), QStringList{text("rstt")});
    EXPECT_EQ(app.Bookshelves.Keys(), (QStringList{QStringLiteral("web:Secure"), QStringLiteral("web:New"),
                                                   QStringLiteral("Local A"), QStringLiteral("Local B")}));
    EXPECT_EQ(app.Bookshelves.value(QStringLiteral("web:New")), QStringLiteral("https://new.example/"));
    // The file holds the new list, so the dialog shows it when it opens again.
    frmWebBookshelves again(app);
    EXPECT_EQ(again.rows().size(), 2);
    EXPECT_EQ(again.rows().at(1).title, QStringLiteral("New"));
}

TEST_F(WebBookshelvesTest, OkWithoutAnEditOrAfterOnlyAddingARowChangesNothing)
{
    const clsHash before = app.Bookshelves;
    frmWebBookshelves dialog(app);
    // A row that is added but left empty is not treated as an edit. The shelves stay equal to the
    // snapshot, and nothing is reported.
    click(dialog, "btnAdd");
    click(dialog, "btnOK");
    EXPECT_EQ(app.Bookshelves, before);
    EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(WebBookshelvesTest, AListThatCannotBeBuiltKeepsTheOldOne)
{
    // Each case fills the added third row with a title and an address that the rebuild must
    // refuse, together with the message key it should report.
    struct Case {
        const char *title;
        const char *url;
        const char *message;
    } cases[] = {
        {"Old", "https://other.example/", "wbdup"},
        {"  Old ", "https://other.example/", "wbdup"},
        {"", "https://untitled.example/", "wbnotitle"},
        {"No address", "", "wbnourl"},
        {"Relative", "shelf/folder", "wbnourl"},
    };
    const clsHash before = app.Bookshelves;
    const QByteArray file = test::readFile(app.XmlConfig.path());
    for (const Case &c : cases) {
        reporter.messages.clear();
        frmWebBookshelves dialog(app);
        click(dialog, "btnAdd");
        setCell(dialog, 2, 0, QString::fromUtf8(c.title));
        setCell(dialog, 2, 1, QString::fromUtf8(c.url));
        click(dialog, "btnOK");
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.title;
        EXPECT_EQ(app.Bookshelves, before) << c.title;
        // A refused list must also leave the configuration file unchanged, byte for byte.
        EXPECT_EQ(test::readFile(app.XmlConfig.path()), file);
        ASSERT_EQ(reporter.messages.size(), 1) << c.title;
        const QString value = QString::fromUtf8(*c.title ? c.title : c.url).trimmed();
        EXPECT_EQ(reporter.messages.first().text, app.LangTexts.formatLangText(QLatin1String(c.message), value))
            << c.title;
    }
}

TEST(WebBookshelfList, ThereIsNoCapOnTheNumberOfShelves)
{
    clsHash current;
    for (int i = 0; i < 150; ++i)
        current.Add(QStringLiteral("Local %1").arg(i), QStringLiteral("/shelves/%1").arg(i));
    current.Add(QStringLiteral("web:Gone"), QStringLiteral("HTTP://gone.example/"));
    QList<WebShelfRow> rows;
    for (int i = 0; i < 120; ++i)
        rows.append({QStringLiteral("Web %1").arg(i), QStringLiteral("https://w%1.example/").arg(i)});
    clsHash result;
    ASSERT_TRUE(RebuildBookshelves(current, rows, LanguageTexts(), result));
    // 150 local shelves plus 120 web rows make 270. web:Gone is absent from the rows, so it is
    // dropped, not counted.
    EXPECT_EQ(result.count(), 270);
    EXPECT_EQ(result.keyAt(0), QStringLiteral("web:Web 0"));
    // The web shelves fill indexes 0 to 119, and the local shelves follow from 120 in their
    // original order.
    EXPECT_EQ(result.keyAt(120), QStringLiteral("Local 0"));
    EXPECT_EQ(result.keyAt(269), QStringLiteral("Local 149"));
    EXPECT_FALSE(result.contains(QStringLiteral("web:Gone")));
}

} // namespace

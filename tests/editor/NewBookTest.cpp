// The new-book dialog's rules: the key filter, the order of OK's checks,
// names that must stay one folder inside the shelf, and the folders made.
#include "book/clsLab.h"
#include "core/AppState.h"
#include "editor/NewBook.h"
#include "editor/NewBookChoices.h"
#include "platform/display/FakeDisplayModes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace qfm;

namespace {

AppState &appWithShelf(AppState &app, const QString &folder)
{
    app.Bookshelves.set(QStringLiteral("Team"), folder);
    for (const char *id : {"3138", "3139", "3140", "3141", "nshelf"})
        app.LangTexts.table().set(QLatin1String(id), QStringLiteral("msg ") + QLatin1String(id));
    app.LangTexts.table().set(QStringLiteral("nbname"), QStringLiteral("bad {01}"));
    app.LangTexts.table().set(QStringLiteral("nbunder"), QStringLiteral("support {01}"));
    return app;
}

NewBookFields goodFields()
{
    NewBookFields f;
    f.shelf = QStringLiteral("Team");
    f.type = QStringLiteral("Tools");
    f.category = QStringLiteral("Office");
    f.name = QStringLiteral("Tour");
    f.author = QStringLiteral("Ann");
    return f;
}

} // namespace

TEST(NewBook, TypedCharacterFilter)
{
    struct Case {
        QChar typed;
        bool nameBox;
        bool warn;
        bool removeLast;
    };
    const Case cases[] = {
        {QLatin1Char('a'), false, false, false}, {QLatin1Char('-'), true, false, false},
        {QLatin1Char('_'), true, false, false},  {QLatin1Char(':'), false, false, false},
        {QLatin1Char('|'), true, true, false},   {QLatin1Char(';'), true, true, false},
        {QLatin1Char(';'), false, true, false},  {QLatin1Char('~'), false, true, true},
        {QLatin1Char('/'), false, false, false}, // passes the filter; OK refuses it
    };
    for (const Case &c : cases) {
        const TypedCharacterCheck check = checkTypedCharacter(c.typed, c.nameBox);
        EXPECT_EQ(check.warn, c.warn) << QString(c.typed).toStdString();
        EXPECT_EQ(check.removeLast, c.removeLast) << QString(c.typed).toStdString();
    }
}

TEST(NewBook, ValidationOrderAndFolderNameRefusals)
{
    QTemporaryDir dir;
    AppState app;
    appWithShelf(app, dir.path());
    struct Case {
        const char *what;
        std::function<void(NewBookFields &)> change;
        QString expected;
    };
    const Case cases[] = {
        {"all empty", [](NewBookFields &f) { f = {}; }, QStringLiteral("msg 3138")},
        {"no category", [](NewBookFields &f) { f.category.clear(); f.name.clear(); }, QStringLiteral("msg 3139")},
        {"no name", [](NewBookFields &f) { f.name.clear(); f.author.clear(); }, QStringLiteral("msg 3140")},
        {"no author", [](NewBookFields &f) { f.author.clear(); }, QStringLiteral("msg 3141")},
        {"no shelf", [](NewBookFields &f) { f.shelf.clear(); }, QStringLiteral("msg nshelf")},
        {"unknown shelf", [](NewBookFields &f) { f.shelf = QStringLiteral("Other"); }, QStringLiteral("msg nshelf")},
        {"blank type", [](NewBookFields &f) { f.type = QStringLiteral("   "); }, QStringLiteral("bad ")},
        {"dot dot type", [](NewBookFields &f) { f.type = QStringLiteral(".."); }, QStringLiteral("bad ..")},
        {"dot category", [](NewBookFields &f) { f.category = QStringLiteral(" . "); }, QStringLiteral("bad .")},
        {"slash category", [](NewBookFields &f) { f.category = QStringLiteral("a/b"); }, QStringLiteral("bad a/b")},
        {"backslash name", [](NewBookFields &f) { f.name = QStringLiteral("..\\x"); }, QStringLiteral("bad ..\\x")},
        {"control name", [](NewBookFields &f) { f.name = QStringLiteral("a\tb"); }, QStringLiteral("bad a\tb")},
        {"support type", [](NewBookFields &f) { f.type = QStringLiteral("_Private"); }, QStringLiteral("support _Private")},
        {"support category", [](NewBookFields &f) { f.category = QStringLiteral(" _x"); }, QStringLiteral("support _x")},
        {"support name", [](NewBookFields &f) { f.name = QStringLiteral("_"); }, QStringLiteral("support _")},
        {"underscore inside", [](NewBookFields &f) { f.name = QStringLiteral("Tour_2"); }, QString()},
        {"good", [](NewBookFields &) {}, QString()},
        {"good with blanks", [](NewBookFields &f) { f.type = QStringLiteral(" Tools "); }, QString()},
    };
    for (const Case &c : cases) {
        NewBookFields fields = goodFields();
        c.change(fields);
        EXPECT_EQ(validateNewBook(app, fields), c.expected) << c.what;
    }
}

TEST(NewBook, CreatesTheFourFolderLevelsAndFillsTheBook)
{
    QTemporaryDir dir;
    AppState app;
    appWithShelf(app, dir.path());
    app.CopyrightTexts.set(QStringLiteral("c1"), QStringLiteral("All rights reserved text"));
    clsLab book(app);
    book.CurrentFormat = QStringLiteral("Book");
    NewBookFields fields = goodFields();
    fields.type = QStringLiteral("  Tools ");
    fields.copyrightText = QStringLiteral("All rights reserved text");
    fields.email = QStringLiteral("ann@example.org");
    ASSERT_TRUE(createNewBook(app, book, fields));
    EXPECT_EQ(fields.type, QStringLiteral("Tools"));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Tools/Office/Books/Tour"))).isDir());
    EXPECT_EQ(book.labPath(), dir.path() + QStringLiteral("/Tools/Office/Books/Tour/"));
    EXPECT_EQ(book.DefaultAuthor, QStringLiteral("Ann"));
    EXPECT_EQ(book.BookAuthorEmail, QStringLiteral("ann@example.org"));
    EXPECT_EQ(book.BookCopyright, QStringLiteral("c1"));
    EXPECT_TRUE(book.DefaultCopyright.startsWith(QStringLiteral("Copyright ")));
    EXPECT_FALSE(QFile::exists(book.labPath() + QStringLiteral("qframe.xml")));

    // Refused names create nothing, not even above the shelf.
    NewBookFields bad = goodFields();
    bad.type = QStringLiteral("..");
    clsLab other(app);
    other.CurrentFormat = QStringLiteral("Book");
    EXPECT_FALSE(createNewBook(app, other, bad));
    EXPECT_FALSE(QFileInfo(dir.filePath(QStringLiteral("../Office"))).exists());
}

TEST(NewBookChoices, ShelvesAndPreselection)
{
    NewBookTree tree;
    const auto add = [&tree](const char *text, const QString &tag, const char *image, int parent) {
        tree.nodes.append({QLatin1String(text), tag, QLatin1String(image), parent});
        return int(tree.nodes.size() - 1);
    };
    const int root = add("Home", QString(), "home", -1);
    const int web = add("Remote", QStringLiteral("http://example.org/shelf"), "webbooks", -1);
    const int mine = add("Mine", QStringLiteral("/s/Mine"), "books", -1);
    const int team = add("Team", QStringLiteral("/s/Team"), "books", -1);
    add("xHelp", QStringLiteral("/s/xHelp"), "books", -1);
    const int tools = add("Tools", QStringLiteral("/s/Team/Tools"), "cfolder", team);
    add("Games", QStringLiteral("/s/Team/Games"), "cfolder", team);
    const int office = add("Office", QStringLiteral("/s/Team/Tools/Office"), "cfolder", tools);
    add("Home Office", QStringLiteral("/s/Team/Tools/Home Office"), "cfolder", tools);
    const int books = add("Books", QStringLiteral("/s/Team/Tools/Office/Books"), "cfolder", office);
    const int tour = add("Tour", QStringLiteral("/s/Team/Tools/Office/Books/Tour"), "book1", books);

    const auto choices = [&tree](int selected) {
        NewBookTree copy = tree;
        copy.selected = selected;
        return NewBookChoices(copy);
    };
    EXPECT_EQ(choices(-1).shelfNames(), (QStringList{QStringLiteral("Mine"), QStringLiteral("Team")}));
    struct Case {
        int selected;
        QString expected;
    };
    const Case cases[] = {
        {-1, QStringLiteral("Mine")},  {root, QStringLiteral("Mine")}, {web, QStringLiteral("Mine")},
        {mine, QStringLiteral("Mine")}, {team, QStringLiteral("Team")}, {tour, QStringLiteral("Team")},
        {office, QStringLiteral("Team")}, {books, QStringLiteral("Team")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(choices(c.selected).preselectedShelf(QStringLiteral("Mine")), c.expected) << c.selected;
    // The main shelf's name not listed: nothing, the first shelf stays.
    EXPECT_TRUE(choices(root).preselectedShelf(QStringLiteral("Absent")).isEmpty());

    EXPECT_EQ(choices(-1).typeFolders(QStringLiteral("Team")), (QStringList{QStringLiteral("Tools"), QStringLiteral("Games")}));
    EXPECT_TRUE(choices(-1).typeFolders(QStringLiteral("Mine")).isEmpty());
    EXPECT_EQ(choices(-1).categoryFolders(QStringLiteral("Team"), QStringLiteral("Tools")),
              (QStringList{QStringLiteral("Office"), QStringLiteral("Home Office")}));
}

TEST(NewBook, CaptureResolutionSwitchesTheDisplayOnlyWhenTheAuthorAgrees)
{
    struct Case {
        const char *name;
        CaptureResolution choice;
        bool agree;
        bool accepted;
        const char *lowRes;
        DisplayMode after;
        int questions;
    };
    const DisplayMode desktop{1280, 1024, 24, 60};
    const Case cases[] = {
        {"800, agreed", CaptureResolution::R800, true, true, "800", {800, 600, 24, 60}, 1},
        {"640, agreed", CaptureResolution::R640, true, true, "640", {640, 480, 24, 60}, 1},
        {"800, refused: the dialog stays", CaptureResolution::R800, false, false, "800", desktop, 1},
        {"no change asks nothing", CaptureResolution::NoChange, true, true, "no change", desktop, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisplayModes display;
        display.inForce = desktop;
        display.list = {desktop, {800, 600, 24, 60}, {640, 480, 24, 60}};
        AppState app;
        test::RecordingReporter reporter;
        reporter.defaultAnswer = c.agree;
        app.reporter = &reporter;
        app.VidDisplay.Class_Initialize(&display);
        app.VidDisplay.lowRes = QStringLiteral("no change");
        EXPECT_EQ(applyCaptureResolution(app, c.choice), c.accepted);
        EXPECT_EQ(app.VidDisplay.lowRes, QString::fromLatin1(c.lowRes));
        EXPECT_EQ(display.inForce, c.after);
        EXPECT_EQ(app.VidDisplay.InInitialState, c.after == desktop);
        EXPECT_EQ(reporter.messages.size(), c.questions);
    }
}

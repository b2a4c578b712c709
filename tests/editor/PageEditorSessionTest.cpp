// The page editor's commands on a book, with the HTML editor and the window
// replaced: storing typed text and fields, autosave, moves past the end,
// the page lists, finishing and the close question.
#include "book/clsLab.h"
#include "core/AppState.h"
#include "editor/EditorToolbar.h"
#include "editor/FakeHtmlEditor.h"
#include "editor/PageEditorSession.h"
#include "EditorTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QToolBar>
#include <memory>

using namespace qfm;

namespace {

struct Editor {
    QTemporaryDir dir;
    AppState app;
    test::RecordingReporter reporter;
    clsLab book{app};
    FakeHtmlEditor html;
    QToolBar bar;
    EditorToolbar toolbar{app};
    test::RecordingEditorView view;
    int publications = 0;
    PageEditorSession session{app, book, html, toolbar, view, [this](clsLab &lab) {
                                  ++publications;
                                  return lab.LabToXMLFile();
                              }};

    Editor()
    {
        app.reporter = &reporter;
        app.LangTexts.table().set(QStringLiteral("edts"), QStringLiteral("Editing"));
        test::placeTourBook(book, dir.path());
        book.DefaultAuthor = QStringLiteral("Ann");
        book.DefaultCopyright = QStringLiteral("Copyright 2026");
        toolbar.build(&bar);
    }
    QString bookFile() const { return book.labPath() + QStringLiteral("qframe.xml"); }
    void type(const QString &text, const QString &title = {})
    {
        html.html = text;
        view.shown.title = title;
    }
};

} // namespace

TEST(PageEditorSession, LoadOpensAnEmptyBookOnOneFilledPage)
{
    Editor e;
    ASSERT_TRUE(e.session.load({}));
    EXPECT_EQ(e.book.SlideIndex, 1);
    EXPECT_EQ(e.book.MaxCount(), 1);
    EXPECT_EQ(e.html.html, QString());
    EXPECT_EQ(e.book.CurrentAuthor(), QStringLiteral("Ann"));
    EXPECT_EQ(e.book.CurrentSAuthor(), QStringLiteral("Ann"));
    EXPECT_EQ(e.book.currentPicLabel(), QString());
    EXPECT_EQ(e.view.caption, QStringLiteral("Editing  1 of 1  Tour"));
    EXPECT_EQ(e.view.gotoMenu.size(), 1);
    EXPECT_FALSE(e.toolbar.isEnabled(QStringLiteral("prev")));
    EXPECT_TRUE(e.toolbar.isEnabled(QStringLiteral("next")));
    EXPECT_TRUE(e.reporter.messages.isEmpty());
    EXPECT_FALSE(QFile::exists(e.bookFile()));
}

TEST(PageEditorSession, EditorPageThatDoesNotStartIsReportedAndTheBookStaysUsable)
{
    Editor e;
    e.html.failLoad = true;
    ASSERT_TRUE(e.session.load({}));
    ASSERT_EQ(e.reporter.messages.size(), 1);
    EXPECT_TRUE(e.reporter.messages.first().text.startsWith(QStringLiteral("errloaded")));
    e.view.shown.title = QStringLiteral("Typed title");
    e.session.mnuNext_Click();
    EXPECT_EQ(e.book.SlideIndex, 2);
    e.session.mnuPrev_Click();
    EXPECT_EQ(e.book.CurrentTitle(), QStringLiteral("Typed title"));
}

TEST(PageEditorSession, MovesStoreTypedTextAndFieldsAndAutosaveOnTheFourthAddedPage)
{
    Editor e;
    ASSERT_TRUE(e.session.load({})); // adds page 1: the first counted page
    e.type(QStringLiteral("<p>Page one.</p>"), QStringLiteral("One"));
    e.session.mnuNext_Click(); // page 2
    EXPECT_EQ(e.html.html, QString());
    e.type(QStringLiteral("<p>Page two.</p>"));
    e.session.mnuNext_Click(); // page 3
    EXPECT_FALSE(QFile::exists(e.bookFile()));
    e.type(QStringLiteral("<p>Page three.</p>"));
    e.session.mnuNext_Click(); // page 4: the fourth page added writes the book
    ASSERT_TRUE(QFile::exists(e.bookFile()));
    const QByteArray saved = test::readFile(e.bookFile());
    EXPECT_TRUE(saved.contains("Page one.")) << saved.constData();
    EXPECT_TRUE(saved.contains("Page three."));
    EXPECT_TRUE(saved.contains("<title><![CDATA[One]]></title>")) << saved.constData();

    // Back and forth over existing pages shows their texts and titles.
    e.session.mnuSlide_Click(0);
    EXPECT_EQ(e.html.html, QStringLiteral("<p>Page one.</p>"));
    EXPECT_EQ(e.view.shown.title, QStringLiteral("One"));
    e.session.mnuNext_Click();
    EXPECT_EQ(e.html.html, QStringLiteral("<p>Page two.</p>"));
    // A page without a title gets one from its text.
    EXPECT_EQ(e.view.shown.title, QStringLiteral("Page two."));
}

TEST(PageEditorSession, FailedReadKeepsTheStoredTextAndIsReported)
{
    Editor e;
    ASSERT_TRUE(e.session.load({}));
    e.type(QStringLiteral("<p>Kept.</p>"));
    e.session.mnuNext_Click();
    e.session.mnuPrev_Click();
    e.html.failReads = true;
    e.html.html = QStringLiteral("<p>never read</p>");
    e.session.mnuNext_Click();
    e.session.mnuPrev_Click();
    e.html.failReads = false;
    EXPECT_EQ(e.book.CurrentText(), QStringLiteral("<p>Kept.</p>"));
    EXPECT_TRUE(e.reporter.contains(QStringLiteral("errread")));
}

TEST(PageEditorSession, NextPastTheEndCarriesThePeopleFieldsButNotTitleOrKeywords)
{
    Editor e;
    ASSERT_TRUE(e.session.load({}));
    e.view.shown.author = QStringLiteral("Bob");
    e.view.shown.picBy = QStringLiteral("Cam");
    e.view.shown.picLabel = QStringLiteral("Label");
    e.view.shown.keywords = QStringLiteral("words");
    e.view.shown.title = QStringLiteral("First");
    e.session.mnuNext_Click();
    EXPECT_EQ(e.book.SlideIndex, 2);
    EXPECT_EQ(e.book.CurrentAuthor(), QStringLiteral("Bob"));
    EXPECT_EQ(e.book.CurrentSAuthor(), QStringLiteral("Cam"));
    EXPECT_EQ(e.book.currentPicLabel(), QStringLiteral("Label"));
    EXPECT_EQ(e.book.CurrentKeywords(), QStringLiteral("[Empty]"));
    EXPECT_EQ(e.book.CurrentText(), QString());
    EXPECT_TRUE(e.toolbar.isEnabled(QStringLiteral("next")));
    EXPECT_TRUE(e.toolbar.isEnabled(QStringLiteral("prev")));
    EXPECT_EQ(e.view.gotoMenu.size(), 2);
}

TEST(PageEditorSession, InsertKeepsWhatWasTypedOnThePageItLeaves)
{
    Editor e;
    ASSERT_TRUE(e.session.load({}));
    e.type(QStringLiteral("<p>Typed before insert.</p>"));
    e.session.mnuInsSlide_Click();
    EXPECT_EQ(e.book.MaxCount(), 2);
    EXPECT_EQ(e.book.SlideIndex, 1);
    EXPECT_EQ(e.html.html, QString());
    e.book.SlideIndex = 2;
    EXPECT_EQ(e.book.CurrentText(), QStringLiteral("<p>Typed before insert.</p>"));
}

TEST(PageEditorSession, StaleGotoEntriesAddNoPages)
{
    Editor e;
    ASSERT_TRUE(e.session.load({}));
    e.session.mnuNext_Click();
    e.session.mnuNext_Click();
    ASSERT_EQ(e.book.MaxCount(), 3);
    e.session.mnuDelSlide_Click();
    ASSERT_EQ(e.book.MaxCount(), 2);
    EXPECT_EQ(e.toolbar.gotoEntries().size(), 2);
    EXPECT_EQ(e.view.gotoMenu.size(), 2);
    e.session.mnuSlide_Click(2);
    EXPECT_EQ(e.book.MaxCount(), 2);
}

TEST(PageEditorSession, FinishPublishesWithTheTypedPageAndCloses)
{
    Editor e;
    ASSERT_TRUE(e.session.load({}));
    e.type(QStringLiteral("<p>Last words.</p>"), QStringLiteral("Ending"));
    EXPECT_TRUE(e.session.mnuFinish_Click());
    EXPECT_EQ(e.publications, 1);
    EXPECT_EQ(e.view.closes, 1);
    const QByteArray saved = test::readFile(e.bookFile());
    EXPECT_TRUE(saved.contains("Last words.")) << saved.constData();
    EXPECT_TRUE(saved.contains("<title><![CDATA[Ending]]></title>")) << saved.constData();

}

TEST(PageEditorSession, CloseQuestionSavesTheTypedPageOnOkOnly)
{
    Editor e;
    ASSERT_TRUE(e.session.load({}));
    e.type(QStringLiteral("<p>Typed, not moved.</p>"));
    e.reporter.answers = {false};
    EXPECT_FALSE(e.session.closeBoxRequested());
    EXPECT_FALSE(QFile::exists(e.bookFile()));
    e.reporter.answers = {true};
    EXPECT_TRUE(e.session.closeBoxRequested());
    EXPECT_TRUE(test::readFile(e.bookFile()).contains("Typed, not moved."));
}

namespace {

// A book of `pages` pages whose page n holds "<p>Page n</p>", open on page 1,
// with the toolbar running the page commands as the window wires them.
void openNumberedBook(Editor &e, int pages)
{
    ASSERT_TRUE(e.session.load({}));
    for (int page = 1; page <= pages; ++page) {
        e.type(QStringLiteral("<p>Page %1</p>").arg(page));
        if (page < pages)
            e.session.mnuNext_Click();
    }
    e.session.mnuSlide_Click(0);
    e.toolbar.setHandler(QStringLiteral("next"), [&e] { e.session.mnuNext_Click(); });
    e.toolbar.setHandler(QStringLiteral("prev"), [&e] { e.session.mnuPrev_Click(); });
    e.toolbar.setHandler(QStringLiteral("insert"), [&e] { e.session.mnuInsSlide_Click(); });
    e.toolbar.setHandler(QStringLiteral("delete"), [&e] { e.session.mnuDelSlide_Click(); });
    e.toolbar.setGotoHandler([&e](int index) { e.session.mnuSlide_Click(index); });
}

} // namespace

TEST(PageEditorSession, CommandArrivingWhileTheTextIsReadDoesNotStartInsideIt)
{
    // Whatever the first command is, a Next or Back that arrives while it
    // waits for the editor's text never runs inside it: each page keeps
    // its own text.
    const QStringList firstCommands = {QStringLiteral("next"), QStringLiteral("prev"), QStringLiteral("goto"),
                                       QStringLiteral("insert"), QStringLiteral("delete")};
    for (const QString &first : firstCommands) {
        for (const QString &arriving : {QStringLiteral("next"), QStringLiteral("prev")}) {
            Editor e;
            openNumberedBook(e, 8);
            e.session.mnuSlide_Click(3); // page 4
            QStringList expected = test::pageTexts(e.book);
            int arrived = 0;
            e.html.duringRead = [&] {
                if (arrived++ == 0)
                    e.toolbar.buttonClick(arriving);
            };
            if (first == QLatin1String("goto"))
                e.toolbar.menuItemClick(QStringLiteral("next"), QStringLiteral("goto_7"), 7);
            else
                e.toolbar.buttonClick(first);
            e.html.duringRead = nullptr;
            if (first == QLatin1String("insert"))
                expected.insert(3, QString());
            else if (first == QLatin1String("delete"))
                expected.removeAt(3);
            EXPECT_EQ(test::pageTexts(e.book), expected) << first.toStdString() << " then " << arriving.toStdString();
            EXPECT_FALSE(e.toolbar.isCommandRunning());
        }
    }
}

TEST(PageEditorSession, OpenEditorDialogKeepsEveryCommandOnThePage)
{
    // What is typed in the editor page's source dialog belongs to the page on
    // screen: while it is open no command leaves, deletes, publishes or
    // saves that page, and each says why.
    struct Case {
        const char *name;
        std::function<void(Editor &)> run;
    };
    const Case cases[] = {
        {"next", [](Editor &e) { e.session.mnuNext_Click(); }},
        {"next past the end", [](Editor &e) {
             e.html.dialogOpen = false;
             e.session.mnuSlide_Click(2);
             e.html.dialogOpen = true;
             e.reporter.messages.clear();
             e.session.mnuNext_Click();
         }},
        {"prev", [](Editor &e) { e.session.mnuPrev_Click(); }},
        {"goto", [](Editor &e) { e.session.mnuSlide_Click(0); }},
        {"insert", [](Editor &e) { e.session.mnuInsSlide_Click(); }},
        {"delete", [](Editor &e) { e.session.mnuDelSlide_Click(); }},
        {"finish", [](Editor &e) { EXPECT_FALSE(e.session.mnuFinish_Click()); }},
        {"close box", [](Editor &e) { EXPECT_FALSE(e.session.closeBoxRequested()); }},
    };
    for (const Case &c : cases) {
        Editor e;
        openNumberedBook(e, 3);
        e.session.mnuSlide_Click(1); // page 2
        e.html.dialogOpen = true;
        const QStringList texts = test::pageTexts(e.book);
        const int page = e.book.SlideIndex;
        e.reporter.messages.clear();
        c.run(e);
        if (std::string(c.name) == "next past the end") {
            EXPECT_EQ(e.book.SlideIndex, 3) << c.name;
        } else {
            EXPECT_EQ(e.book.SlideIndex, page) << c.name;
        }
        EXPECT_EQ(test::pageTexts(e.book), texts) << c.name;
        EXPECT_EQ(e.publications, 0) << c.name;
        EXPECT_EQ(e.view.closes, 0) << c.name;
        EXPECT_TRUE(e.reporter.contains(QStringLiteral("dialog"))) << c.name;
        EXPECT_FALSE(e.reporter.contains(QStringLiteral("3147"))) << c.name;
        e.html.dialogOpen = false;
    }
}

TEST(PageEditorSession, CloseQuestionKeepsTheEditorOpenWhenTheBookCannotBeWritten)
{
    Editor e;
    ASSERT_TRUE(e.session.load({}));
    // A folder where the book file goes: the file cannot be written.
    ASSERT_TRUE(QDir().mkpath(e.bookFile()));
    e.type(QStringLiteral("<p>Not saved.</p>"));
    e.reporter.answers = {true};
    EXPECT_FALSE(e.session.closeBoxRequested());
    ASSERT_FALSE(e.reporter.messages.isEmpty());
    EXPECT_EQ(e.reporter.messages.last().kind, MessageReporter::Kind::Error);
    EXPECT_TRUE(e.reporter.messages.last().text.contains(QStringLiteral("not saved")));
}

TEST(PageEditorSession, DeleteOnTheOnlyPageKeepsWhatWasTyped)
{
    Editor e;
    ASSERT_TRUE(e.session.load({}));
    EXPECT_FALSE(e.toolbar.isEnabled(QStringLiteral("delete")));
    e.type(QStringLiteral("<p>Typed on the only page.</p>"));
    e.session.mnuDelSlide_Click();
    EXPECT_EQ(e.book.MaxCount(), 1);
    EXPECT_EQ(e.html.html, QStringLiteral("<p>Typed on the only page.</p>"));
    EXPECT_EQ(e.book.CurrentText(), QStringLiteral("<p>Typed on the only page.</p>"));
    // The key table's Alt+D does nothing while the button is disabled.
    e.toolbar.setHandler(QStringLiteral("delete"), [&e] { e.session.mnuDelSlide_Click(); });
    e.type(QStringLiteral("<p>Typed again.</p>"));
    EXPECT_TRUE(e.toolbar.keyDown(Qt::Key_D, Qt::AltModifier));
    EXPECT_EQ(e.html.html, QStringLiteral("<p>Typed again.</p>"));

    // With a second page, Delete works again.
    e.session.mnuNext_Click();
    EXPECT_TRUE(e.toolbar.isEnabled(QStringLiteral("delete")));
    e.session.mnuDelSlide_Click();
    EXPECT_EQ(e.book.MaxCount(), 1);
    EXPECT_EQ(e.html.html, QStringLiteral("<p>Typed again.</p>"));
    EXPECT_FALSE(e.toolbar.isEnabled(QStringLiteral("delete")));
}

TEST(PageEditorSession, BookFileThatDoesNotReadIsNotOpenedAndNeverWrittenOver)
{
    const QByteArray cases[] = {
        // A stray control character in a page's text.
        "<quillframe><pages><page><text><span id=\"pagetext\"><![CDATA[One\x02]]></span></text>"
        "</page><page><title>Two</title></page></pages></quillframe>",
        "<quillframe><slideSeconds>seven</slideSeconds><pages><page><title>One</title></page>"
        "<page><title>Two</title></page></pages></quillframe>",
    };
    for (const QByteArray &file : cases) {
        Editor e;
        test::writeFile(e.bookFile(), file);
        const Status loaded = e.session.load({});
        ASSERT_FALSE(loaded.ok()) << file.constData();
        EXPECT_TRUE(loaded.message().contains(e.bookFile())) << loaded.message().toStdString();

        // Every way the editor writes the book leaves the file alone.
        e.type(QStringLiteral("<p>Typed.</p>"));
        e.reporter.defaultAnswer = true;
        e.session.closeBoxRequested();
        EXPECT_FALSE(e.session.mnuFinish_Click());
        for (int i = 0; i < 4; ++i)
            e.session.mnuNext_Click();
        EXPECT_EQ(test::readFile(e.bookFile()), file);
    }
}

TEST(PageEditorSession, SecondEditorOfABookIsRefusedUntilTheFirstHasGone)
{
    QTemporaryDir shelf;
    auto first = std::make_unique<Editor>();
    Editor second;
    test::placeTourBook(first->book, shelf.path());
    test::placeTourBook(second.book, shelf.path());
    ASSERT_TRUE(first->session.load({}));

    const Status refused = second.session.load({});
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.message().contains(QStringLiteral("already open in an editor")))
        << refused.message().toStdString();
    EXPECT_TRUE(refused.message().contains(first->book.labPath().chopped(1)));

    first.reset();
    EXPECT_TRUE(second.session.load({}).ok());
}

TEST(PageEditorSession, SaveAsksBeforeWritingOverABookChangedOnDisk)
{
    Editor e;
    test::writeFile(e.bookFile(), "<quillframe><pages><page><title>One</title></page></pages></quillframe>");
    ASSERT_TRUE(e.session.load({}));
    e.type(QStringLiteral("<p>Typed here.</p>"));
    // Another instance adds a page meanwhile.
    const QByteArray theirs = "<quillframe><pages><page><title>One</title></page>"
                              "<page><title>Added elsewhere</title></page></pages></quillframe>";
    test::writeFile(e.bookFile(), theirs);

    // Close box: OK to the close question, No to writing over the change.
    e.reporter.answers = {true, false};
    e.session.closeBoxRequested();
    EXPECT_EQ(test::readFile(e.bookFile()), theirs);
    EXPECT_TRUE(e.reporter.contains(QStringLiteral("changed elsewhere")));
    // Finish, No: the editor stays open and nothing is written.
    e.reporter.answers = {false};
    EXPECT_FALSE(e.session.mnuFinish_Click());
    EXPECT_EQ(e.view.closes, 0);
    EXPECT_EQ(test::readFile(e.bookFile()), theirs);

    // Yes: the author's book replaces it.
    e.reporter.answers = {true};
    EXPECT_TRUE(e.session.mnuFinish_Click());
    EXPECT_TRUE(test::readFile(e.bookFile()).contains("Typed here."));
}

namespace {

/// Every command that stores the editor's text of page 2, with the page
/// where that text stands afterwards.
struct StoringCommand {
    const char *name;
    std::function<void(Editor &)> run;
    int page;
};

QList<StoringCommand> storingCommands()
{
    return {
        {"next", [](Editor &e) { e.session.mnuNext_Click(); }, 2},
        {"prev", [](Editor &e) { e.session.mnuPrev_Click(); }, 2},
        {"goto", [](Editor &e) { e.session.mnuSlide_Click(2); }, 2},
        {"insert", [](Editor &e) { e.session.mnuInsSlide_Click(); }, 3},
        {"finish", [](Editor &e) { EXPECT_TRUE(e.session.mnuFinish_Click()); }, 2},
        {"close box", [](Editor &e) { EXPECT_TRUE(e.session.closeBoxRequested()); }, 2},
    };
}

} // namespace

TEST(PageEditorSession, TextClearedInTheEditorIsStoredEmptyByEveryCommand)
{
    // Only a read that failed keeps the stored text; a cleared editor is an
    // empty page, whichever command stores it.
    for (const StoringCommand &c : storingCommands()) {
        Editor e;
        openNumberedBook(e, 3);
        e.session.mnuSlide_Click(1);
        e.type(QString());
        c.run(e);
        EXPECT_EQ(test::pageTexts(e.book).value(c.page - 1), QString()) << c.name;
        EXPECT_FALSE(e.reporter.contains(QStringLiteral("errread"))) << c.name;
    }
}

TEST(PageEditorSession, TextTheEditorHandsBackIsStoredCleanedOfScriptByEveryCommand)
{
    // The editor page hands back whatever it holds, live parts included.
    const QString handedBack = QStringLiteral(
        "<p>Hi<script>alert(1)</script><img src=\"a.png\" onerror=\"alert(2)\">"
        "<a href=\"javascript:alert(3)\">x</a><!-- <script>alert(4)</script> --></p>");
    const QString stored = QStringLiteral("<p>Hi<img src=\"a.png\" /><a>x</a></p>");
    for (const StoringCommand &c : storingCommands()) {
        SCOPED_TRACE(c.name);
        Editor e;
        openNumberedBook(e, 3);
        e.session.mnuSlide_Click(1);
        e.type(handedBack);
        c.run(e);
        EXPECT_EQ(test::pageTexts(e.book).value(c.page - 1), stored);
        if (QFile::exists(e.bookFile())) {
            const QByteArray written = test::readFile(e.bookFile());
            for (const char *live : {"<script", "alert", "onerror", "javascript:"})
                EXPECT_FALSE(written.contains(live)) << live;
        }
    }
}

TEST(PageEditorSession, PageTheEditorDidNotTakeStopsTheCommandAndStoresNothingUntilAPageIsShown)
{
    // The editor page refuses the text of the page a command moves to (one
    // of its dialogs opened meanwhile): the text on screen is still the one
    // of the page that was left.
    struct Case {
        const char *name;
        std::function<void(Editor &)> run;
        int page; // the page the book stands on afterwards
    };
    const Case cases[] = {
        {"next", [](Editor &e) { e.session.mnuNext_Click(); }, 3},
        {"prev", [](Editor &e) { e.session.mnuPrev_Click(); }, 1},
        {"goto", [](Editor &e) { e.session.mnuSlide_Click(0); }, 1},
        {"insert", [](Editor &e) { e.session.mnuInsSlide_Click(); }, 2},
        {"delete", [](Editor &e) { e.session.mnuDelSlide_Click(); }, 1},
        {"next past the end", [](Editor &e) {
             e.html.failWrites = false;
             e.session.mnuSlide_Click(2);
             e.html.failWrites = true;
             e.session.mnuNext_Click();
         }, 4},
    };
    for (const Case &c : cases) {
        Editor e;
        openNumberedBook(e, 3);
        e.session.mnuSlide_Click(1); // page 2
        e.reporter.messages.clear();
        e.html.failWrites = true;
        c.run(e);
        EXPECT_EQ(e.book.SlideIndex, c.page) << c.name;
        EXPECT_TRUE(e.reporter.contains(QStringLiteral("errshown"))) << c.name;
        // The window names the page the book stands on.
        EXPECT_TRUE(e.view.caption.contains(QStringLiteral(" %1 of ").arg(c.page))) << c.name;
        const QStringList texts = test::pageTexts(e.book);

        // The next command stores nothing of the text on screen...
        e.html.failWrites = false;
        e.reporter.messages.clear();
        e.toolbar.buttonClick(QStringLiteral("next"));
        EXPECT_EQ(test::pageTexts(e.book).mid(0, texts.size()), texts) << c.name;
        EXPECT_EQ(e.html.html, test::pageTexts(e.book).value(e.book.SlideIndex - 1)) << c.name;
        EXPECT_TRUE(e.reporter.messages.isEmpty()) << c.name;
        // ...and once it has shown a page, what is typed is stored again.
        const int shown = e.book.SlideIndex;
        e.type(QStringLiteral("<p>Typed once shown.</p>"));
        e.session.mnuSlide_Click(0);
        EXPECT_EQ(test::pageTexts(e.book).value(shown - 1), QStringLiteral("<p>Typed once shown.</p>")) << c.name;
    }
}

// The new-book dialog's key filter on an X server, typed on through it as a
// user would (xdotool types through XTest): a character that cannot stand
// in a folder name is answered with its warning under the dialog's own
// title, and the boxes keep or drop it as they always did.
#include "TestSupport.h"
#include "book/clsLab.h"
#include "core/AppState.h"
#include "editor/frmNewLab.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace qfm;
using qfm::test::waitUntil;
using qfm::test::xdotool;

TEST(NewBookKeysX11, ACharacterThatNoFolderNameTakesIsAnsweredUnderTheDialogsTitle)
{
    QTemporaryDir dir;
    AppState app;
    test::RecordingReporter reporter;
    app.reporter = &reporter;
    ASSERT_TRUE(
        app.LangTexts.load(QStringLiteral(QFM_SOURCE_DIR "/resources/lang/EN/program.xml")));
    app.Bookshelves.set(QStringLiteral("Team"), dir.path());
    clsLab book(app);
    book.CurrentFormat = QStringLiteral("Book");
    NewBookTree tree;
    tree.nodes = {{QStringLiteral("Team"), dir.path(), QStringLiteral("books"), -1}};
    tree.selected = 0;
    frmNewLab dialog(app, book, tree, [](frmNewLab::Resolution) { return false; });
    auto *category = dialog.findChild<QComboBox *>(QStringLiteral("cboCategory"));
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("Text1"));
    ASSERT_TRUE(category && name);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return dialog.isActiveWindow(); }, 10000));

    const QString warning = app.GetLangText(QStringLiteral("3142"));
    struct Case {
        const char *what;
        QLineEdit *box;
        QString typed;
        QString left; // the box's text afterwards
        bool warned;
    };
    const Case cases[] = {
        {"tilde in the category", category->lineEdit(), "a~", "a", true},
        {"semicolon in the category", category->lineEdit(), ";", ";", true},
        {"bar in the name", name, "b|", "b", true},
        {"dash in the name", name, "c-", "c-", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reporter.messages.clear();
        c.box->clear();
        c.box->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([&] { return c.box->hasFocus(); }, 5000));
        ASSERT_TRUE(xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), c.typed}));
        // Each key is filtered as it is let go; the last one ends the case.
        if (c.warned)
            ASSERT_TRUE(waitUntil([&] { return !reporter.messages.isEmpty(); }, 10000))
                << "no warning; the box holds " << c.box->text().toStdString();
        else
            ASSERT_TRUE(waitUntil([&] { return c.box->text() == c.left; }, 10000))
                << c.box->text().toStdString();
        EXPECT_EQ(c.box->text(), c.left);
        if (!c.warned) {
            EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(reporter.messages.size(), 1);
        EXPECT_EQ(reporter.messages[0].text, warning);
        EXPECT_EQ(reporter.messages[0].title, QStringLiteral("New Quillframe"));
        EXPECT_EQ(reporter.messages[0].kind, MessageReporter::Kind::Warning);
    }
    dialog.reject();
}

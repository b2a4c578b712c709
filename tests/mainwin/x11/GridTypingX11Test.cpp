// The grids edited in place (web bookshelves, the language editor, the book
// text grid) typed on through the X server as a user would (xdotool sends
// the keys and clicks through XTest): a typed letter starts the edit before
// the cell's text, Space, F2 and a double-click keep the cell's text, and
// the language editor says to choose a language before any edit.
#include "TestSupport.h"
#include "core/AppState.h"
#include "core/windows/frmLanguage.h"
#include "core/windows/frmTranslate.h"
#include "mainwin/frmWebBookshelves.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTableWidget>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace qfm;
using qfm::test::waitUntil;
using qfm::test::xdotool;

namespace {

// Gives each grid a fresh program folder in a temporary directory, with English and French
// language files, a two-page book and one web shelf. Messages go to a recording reporter that the
// tests read afterwards.
struct Fixture {
    QTemporaryDir dir;
    AppState app;
    test::RecordingReporter reporter;

    Fixture()
    {
        // Messages are recorded rather than shown, so the typing test can require that there were
        // none. The language-editor test can also compare the single message it expects.
        app.reporter = &reporter;
        app.ProgramFolder = dir.path();
        app.XmlConfig.setPath(dir.filePath(QStringLiteral("qfconfig.xml")));
        // English texts come from the source tree, so GetLangText returns real text for the id the
        // language-editor test compares against.
        app.LangTexts.load(QStringLiteral(QFM_SOURCE_DIR "/resources/lang/EN/program.xml"));
        test::writeFile(dir.filePath(QStringLiteral("lang/EN/program.xml")),
                        R"(<res><item id="ok">OK</item><item id="hello">Hello</item></res>)");
        // A second language folder, "fr", gives the language editor's combo box an entry that the
        // grid's open step selects by that name.
        test::writeFile(dir.filePath(QStringLiteral("lang/fr/program.xml")),
                        R"(<res><item id="ok">OK</item><item id="hello">Bonjour</item></res>)");
        test::writeFile(dir.filePath(QStringLiteral("book/qframe.xml")),
                        "<tutorial><page><text>First "
                        "page</text></page><page><text>Second</text></page></tutorial>");
        app.Bookshelves.Add(QStringLiteral("web:First"), QStringLiteral("https://first.example/"));
        // Settings are written before any dialog is built from this AppState.
        SaveSettings(app);
    }
};

// A dialog with its grid and the cell the keys go to.
struct Grid {
    // Grid is declared after Fixture in the test loop, so it is destroyed first and the dialog
    // never outlives the AppState it was built on.
    std::unique_ptr<QDialog> dialog;
    QTableWidget *table = nullptr;
    int row = 0;
    int column = 0;
};

// Shows the dialog, gives its grid the keyboard focus and makes `row`,
// `column` the current cell holding `text`; the empty text, or what went
// wrong.
QString focusCell(Grid &grid, const QString &text)
{
    // Returns an empty string on success, so `ASSERT_EQ(..., QString())` prints the reason on
    // failure. The window gets 10 s to become active and the grid gets 5 s to take focus.
    QDialog *dialog = grid.dialog.get();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    if (!waitUntil([&] { return dialog->isActiveWindow(); }, 10000))
        return QStringLiteral("the dialog is not the active window");
    // The text is reset before each case, so every case starts from "abc" whatever the previous
    // case left in the cell.
    grid.table->item(grid.row, grid.column)->setText(text);
    grid.table->setCurrentCell(grid.row, grid.column);
    grid.table->setFocus(Qt::OtherFocusReason);
    if (!waitUntil([&] { return grid.table->hasFocus(); }, 5000))
        return QStringLiteral("the grid has no focus");
    return {};
}

bool typeKeys(const QStringList &keys)
{
    // For example, {"x", "Return"} becomes `key --delay 40 x Return`, which sends the keys 40 ms
    // apart through the X server.
    return xdotool(
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + keys);
}

bool doubleClick(QWidget *widget, const QPoint &local)
{
    // xdotool takes screen coordinates, so the point in the widget is mapped to global coordinates
    // first.
    const QPoint at = widget->mapToGlobal(local);
    // Two presses of button 1, 80 ms apart, at the same spot.
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                    QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
}

// The three grids, each on a cell that takes edits.
struct GridKind {
    const char *name;
    std::function<Grid(Fixture &)> open;
};

// Each open step finds the grid by the object name "fg2" and sets the cell. Row and column default
// to 0 when left unset.
const GridKind kGrids[] = {
    {"web bookshelves",
     [](Fixture &f) {
         Grid grid{std::make_unique<frmWebBookshelves>(f.app)};
         grid.table = grid.dialog->findChild<QTableWidget *>(QStringLiteral("fg2"));
         grid.column = 1;
         return grid;
     }},
    {"language editor",
     [](Fixture &f) {
         Grid grid{std::make_unique<frmLanguage>(f.app)};
         auto *languages = grid.dialog->findChild<QComboBox *>(QStringLiteral("Combo1"));
         const int french = languages->findText(QStringLiteral("fr"));
         languages->setCurrentIndex(french);
         // setCurrentIndex does not emit activated, because Qt emits it only for user choices. The
         // signal is emitted here so the dialog reacts as if the user had picked French.
         emit languages->activated(french);
         grid.table = grid.dialog->findChild<QTableWidget *>(QStringLiteral("fg2"));
         grid.row = 1;
         grid.column = 2;
         return grid;
     }},
    {"book text grid",
     [](Fixture &f) {
         // The book's text grid is opened on the fixture's book folder.
         Grid grid{std::make_unique<frmTranslate>(f.app, f.dir.filePath(QStringLiteral("book")))};
         grid.table = grid.dialog->findChild<QTableWidget *>(QStringLiteral("fg2"));
         grid.row = 1;
         return grid;
     }},
};

} // namespace

TEST(GridTypingX11, TypedKeysStartTheEditBeforeTheCellsTextAndSpaceKeepsIt)
{
    struct Case {
        QStringList keys; // xdotool key names; Return ends the edit
        QString cell;     // the cell's text afterwards
    };
    // Worked cases on "abc": a typed "x" starts the edit before the text, giving "xabc". Space or
    // F2 keeps the text and "y" is appended, giving "abcy". Escape discards the typed "x", leaving
    // "abc".
    const Case cases[] = {
        {{"x", "Return"}, "xabc"},       {{"x", "y", "Return"}, "xyabc"},
        {{"X", "Return"}, "Xabc"},       {{"space", "y", "Return"}, "abcy"},
        {{"F2", "y", "Return"}, "abcy"}, {{"x", "Escape"}, "abc"},
    };
    for (const GridKind &kind : kGrids) {
        SCOPED_TRACE(kind.name);
        // A new Fixture for each grid keeps one grid's messages and files out of the next grid's
        // checks.
        Fixture f;
        Grid grid = kind.open(f);
        ASSERT_TRUE(grid.table);
        for (const Case &c : cases) {
            // The joined keys only label failure messages.
            const std::string keys = c.keys.join(QLatin1Char(' ')).toStdString();
            ASSERT_EQ(focusCell(grid, QStringLiteral("abc")), QString()) << keys;
            ASSERT_TRUE(typeKeys(c.keys)) << keys;
            QTableWidgetItem *cell = grid.table->item(grid.row, grid.column);
            EXPECT_TRUE(waitUntil(
                [&] {
                    // A case passes only once the cell holds the expected text and no widget is
                    // left on the cell's index.
                    return cell->text() == c.cell &&
                           !grid.table->indexWidget(
                               grid.table->model()->index(grid.row, grid.column));
                },
                10000))
                << keys << " left \"" << cell->text().toStdString() << "\"";
        }

        // A double-click starts the edit as Space does.
        ASSERT_EQ(focusCell(grid, QStringLiteral("abc")), QString());
        QTableWidgetItem *cell = grid.table->item(grid.row, grid.column);
        ASSERT_TRUE(doubleClick(grid.table->viewport(), grid.table->visualItemRect(cell).center()));
        // The test waits for a widget on the cell before typing. Otherwise "y" would start a new
        // edit before the text and give "yabc".
        ASSERT_TRUE(waitUntil(
            [&] {
                return grid.table->indexWidget(grid.table->model()->index(grid.row, grid.column));
            },
            10000));
        ASSERT_TRUE(typeKeys({QStringLiteral("y"), QStringLiteral("Return")}));
        EXPECT_TRUE(waitUntil([&] { return cell->text() == QLatin1String("abcy"); }, 10000))
            << "double-click left \"" << cell->text().toStdString() << "\"";
        // This covers every case on this grid, including the double-click.
        EXPECT_TRUE(f.reporter.messages.isEmpty()) << f.reporter.texts().join('\n').toStdString();
        grid.dialog->reject();
    }
}

TEST(GridTypingX11, TheLanguageEditorAsksForATargetLanguageBeforeAnyEdit)
{
    Fixture f;
    // The editor is built without any language chosen, so every edit attempt should be refused.
    frmLanguage editor(f.app);
    auto *table = editor.findChild<QTableWidget *>(QStringLiteral("fg2"));
    ASSERT_TRUE(table);
    const QString choose = f.app.GetLangText(QStringLiteral("3157"));
    // A typed letter, Space and a double-click, on the target column and on
    // the English one.
    const std::pair<int, const char *> cases[] = {
        {2, "x"}, {2, "space"}, {2, "double-click"}, {1, "x"}};
    // Column 2 takes edits once a language is chosen; column 1 holds the English text.
    for (const auto &[column, action] : cases) {
        SCOPED_TRACE(std::string(action) + " in column " + std::to_string(column));
        // Messages are cleared so each action is judged only by what it produced.
        f.reporter.messages.clear();
        editor.show();
        editor.raise();
        editor.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return editor.isActiveWindow(); }, 10000));
        table->setCurrentCell(1, column);
        table->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([&] { return table->hasFocus(); }, 5000));
        const QString before = table->item(1, column)->text();
        if (action == std::string("double-click"))
            ASSERT_TRUE(doubleClick(table->viewport(),
                                    table->visualItemRect(table->item(1, column)).center()));
        else
            ASSERT_TRUE(typeKeys({QString::fromLatin1(action)}));
        // The action's only visible effect should be a message, so the test waits for one before
        // checking.
        ASSERT_TRUE(waitUntil([&] { return !f.reporter.messages.isEmpty(); }, 10000))
            << "no message";
        // Exactly one message is allowed, and it must be the choose-a-language text. The cell must
        // stay unchanged with no widget on it.
        EXPECT_EQ(f.reporter.texts(), QStringList{choose});
        EXPECT_EQ(table->item(1, column)->text(), before);
        EXPECT_FALSE(table->indexWidget(table->model()->index(1, column)));
    }
    editor.reject();
}

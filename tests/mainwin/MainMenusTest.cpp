// The main window's menus: every item as built, the dispatcher, the item
// states the commands change, and the shortcuts.
#include "mainwin/MainMenus.h"
#include "TestSupport.h"
#include "core/LanguageTexts.h"
#include "core/windows/FormTranslator.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>

// Qt's own hook for feeding a key press through the whole input path
// (shortcut map included), as a key from the platform would arrive.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow *w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString &text = QString(), bool autorep = false,
                                    ushort count = 1);

using namespace qfm;

namespace {

// A row of the expected menus. The key is the action's object name, and the parent is the key of
// its menu, empty for a menu-bar title. The caption id is looked up in the language texts. The
// shortcut is written in Qt's portable text form, so "Ctrl+N" is the same on every platform.
struct ExpectedItem {
    const char *key;
    const char *parent;
    const char *captionId; // "-" for separators
    const char *shortcut;
    bool hidden;
    bool checked;
};

// The menus as the user sees them, in order of addition.
const ExpectedItem kExpected[] = {
    {"mnuAction", "", "10", "", false, false},
    {"mnuNewTutorial", "mnuAction", "new", "Ctrl+N", false, false},
    {"lineqf1", "mnuAction", "-", "", false, false},
    {"mnuFind", "mnuAction", "find", "Ctrl+F", false, false},
    {"lineqf7", "mnuAction", "-", "", false, false},
    {"mnuExit", "mnuAction", "exit", "", false, false},
    {"mnuBookshelf", "", "bks", "", false, false},
    {"mnuNewBookshelf", "mnuBookshelf", "new", "", false, false},
    {"linebks1", "mnuBookshelf", "-", "", false, false},
    {"mnuWebBookshelves", "mnuBookshelf", "wbks", "", false, false},
    {"mnuBookshelf2", "", "bks", "", true, false},
    {"mnuMakeTOC", "mnuBookshelf2", "1021", "", false, false},
    {"mnuBookshelfPrintTOC", "mnuBookshelf2", "1023", "", false, false},
    {"mnuBookshelfInExplorer", "mnuBookshelf2", "1015", "", false, false},
    {"mnuConvert", "mnuBookshelf2", "1027", "", false, false},
    {"mnuRegenerateWeb", "mnuBookshelf2", "1035", "", false, false},
    {"linebks3", "mnuBookshelf2", "-", "", false, false},
    {"mnuBookshelfOptions", "mnuBookshelf2", "opt", "", false, false},
    {"linebks4", "mnuBookshelf2", "-", "", false, false},
    {"mnuBookshelfAdvanced2", "mnuBookshelf2", "adv", "", false, false},
    {"mnuRenameBookshelf", "mnuBookshelfAdvanced2", "ren", "", false, false},
    {"mnuRemove", "mnuBookshelfAdvanced2", "1026", "", false, false},
    {"mnuHTMLHelp", "mnuBookshelfAdvanced2", "1028", "", false, false},
    {"mnuRegenAllThumbnails", "mnuBookshelfAdvanced2", "regenthumb", "", false, false},
    {"mnuRegenBookPDFs", "mnuBookshelfAdvanced2", "allpdf", "", false, false},
    {"mnuRegenBookshelfPDF", "mnuBookshelfAdvanced2", "bkspdf", "", false, false},
    {"mnuDiskSpace", "mnuBookshelfAdvanced2", "1025", "", false, false},
    {"mnuBookshelfEdit2", "mnuBookshelfAdvanced2", "1029", "", false, false},
    {"mnuEditIndex", "mnuBookshelfEdit2", "1030", "", false, false},
    {"mnuEditFeedback", "mnuBookshelfEdit2", "1031", "", false, false},
    {"mnuEditCSS", "mnuBookshelfEdit2", "1032", "", false, false},
    {"mnuEditCSSXML", "mnuBookshelfEdit2", "editCSSXML", "", false, false},
    {"mnuBookshelfXSLEdit", "mnuBookshelfEdit2", "1033", "", false, false},
    {"mnuRemoveLogo", "mnuBookshelfEdit2", "refr", "", false, false},
    {"mnuWriteTemplates", "mnuBookshelfAdvanced2", "bksedt", "", false, false},
    {"mnuTools", "", "tool", "", false, false},
    {"mnuToolsOptions", "mnuTools", "opt", "", false, false},
    {"mnuRefreshTree", "mnuTools", "1038", "", true, false},
    {"mnuAdvanced", "mnuTools", "adv", "", false, false},
    {"mnuEditQFConfig", "mnuAdvanced", "1039", "", true, false},
    {"mnuQFViewFolder", "mnuAdvanced", "1040", "", true, false},
    {"mnuEditProgramCSS", "mnuAdvanced", "1041", "", false, false},
    {"mnuEditProgramXSLT", "mnuAdvanced", "1042", "", false, false},
    {"mnuCoyDefaultStylesheets", "mnuAdvanced", "1043", "", false, false},
    {"mnuLanguage", "mnuAdvanced", "1044", "", false, false},
    {"mnuRegenerateTemplates", "mnuAdvanced", "trgn", "", false, false},
    {"mnuView", "", "view", "", false, false},
    {"mnuTextPage", "mnuView", "1047", "", false, false},
    {"mnuPicPage", "mnuView", "1048", "", false, false},
    {"mnuSlideView", "mnuView", "1049", "", false, true},
    {"mnuHelp", "", "help", "", false, false},
    {"mnuWebHelp", "mnuHelp", "webhelp", "", false, false},
    {"mnuFeedback", "mnuHelp", "feedback", "", false, false},
    {"mnuHelpContents", "mnuHelp", "1051", "F1", false, false},
    {"lineh1", "mnuHelp", "-", "", false, false},
    {"mnuHelpAbout", "mnuHelp", "abt", "", false, false},
    {"mnuAction2", "", "10", "", true, false},
    {"mnuDelete", "mnuAction2", "del", "", false, false},
    {"mnuRename", "mnuAction2", "ren", "", false, false},
    {"mnuCopyQuillframe", "mnuAction2", "copy", "", true, false},
    {"mnuPasteQuillframe", "mnuAction2", "pste", "", true, false},
    {"mnuPrint", "mnuAction2", "prnt", "", false, false},
    {"mnuRegenerate", "mnuAction2", "1013", "", false, false},
    {"mnuzip", "mnuAction2", "zip", "", false, false},
    {"mnuViewQuillFrame", "mnuAction2", "1015", "", false, false},
    {"mnuBookOptions", "mnuAction2", "opt", "", true, false},
    {"lineqf5", "mnuAction2", "-", "", false, false},
    {"mnuAdvancedQframe2", "mnuAction2", "adv", "", false, false},
    {"mnuRegenerateThumbnails", "mnuAdvancedQframe2", "regenthumb", "", false, false},
    {"mnuRemoveLabelFromOneQframe", "mnuAdvancedQframe2", "refr", "", false, false},
    {"mnuRegenPDF", "mnuAdvancedQframe2", "regenpdf", "", false, false},
    {"lineqf6", "mnuAction2", "-", "", false, false},
    {"mnuEdit", "mnuAction2", "edit", "", false, false},
    {"mnuEdit2", "mnuAction2", "edit2", "", true, false},
    {"mnuAction3", "", "10", "", true, false},
    {"mnuDelete2", "mnuAction3", "del", "", false, false},
    {"mnuRename2", "mnuAction3", "ren", "", false, false},
};

// Keys whose click runs nothing at all (not even the titles' no-op).
const QStringList kNotDispatched = {
    "lineqf1",
    "lineqf7",
    "linebks1",
    "mnuBookshelf2",
    "linebks3",
    "linebks4",
    "mnuBookshelfAdvanced2",
    "mnuBookshelfEdit2",
    "mnuAdvanced",
    "lineh1",
    "mnuAction2",
    "mnuCopyQuillframe",
    "mnuPasteQuillframe",
    "lineqf5",
    "mnuAdvancedQframe2",
    "lineqf6",
    "mnuAction3",
};
// The menu-bar titles in display order. Their click is known to the dispatcher but runs no
// registered command.
const QStringList kTitles = {"mnuAction", "mnuBookshelf", "mnuTools", "mnuView", "mnuHelp"};

// The table strings are plain ASCII, so Latin-1 reads them as they stand.
QString keyOf(const char *key)
{
    return QString::fromLatin1(key);
}

// Each caption id's text is "T(" + id + ")", so a caption shows which id it
// was taken from.
LanguageTexts markedTexts()
{
    // Separators have no caption id and are skipped. Ids shared by several rows, such as "opt",
    // are added more than once with the same text, so the result is the same whichever entry wins.
    LanguageTexts texts;
    for (const ExpectedItem &row : kExpected)
        if (QLatin1String(row.captionId) != QLatin1String("-"))
            texts.table().Add(keyOf(row.captionId),
                              QStringLiteral("T(%1)").arg(keyOf(row.captionId)));
    return texts;
}

// The menu an action was added to (null for a menu-bar title).
QString parentKeyOf(QAction *action)
{
    // Returns the first QMenu the action is attached to. It is used only for rows with a parent,
    // whose action sits in that menu.
    for (QObject *object : action->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(object))
            return menu->objectName();
    return {};
}

// Each test builds the menus itself, so it can first change the texts or use a language of its
// own. The window is declared before the menus, so it outlives them.
class Menus : public ::testing::Test {
  protected:
    void build(const LanguageTexts &languageTexts)
    {
        menus = std::make_unique<MainMenus>(languageTexts, &window);
        menus->buildMainMenus(window.menuBar());
    }

    QMainWindow window;
    LanguageTexts texts = markedTexts();
    std::unique_ptr<MainMenus> menus;
};

} // namespace

TEST_F(Menus, EveryItemIsBuiltWithItsCaptionParentShortcutAndState)
{
    build(texts);
    QHash<QString, QStringList> childrenByParent;
    for (const ExpectedItem &row : kExpected) {
        SCOPED_TRACE(row.key);
        const QString key = keyOf(row.key);
        // Items are looked up by key through MainMenus and, just below, through the window's
        // object tree. Both lookups must give the same action.
        QAction *action = menus->item(key);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->objectName().toStdString(), row.key);
        // Items can be found by their key from the window, as commands do.
        EXPECT_EQ(window.findChild<QAction *>(key), action);
        // Separators are checked to have no text at all, because a menu would draw any text as a
        // section label.
        if (QLatin1String(row.captionId) == QLatin1String("-")) {
            EXPECT_TRUE(action->isSeparator());
            // A menu draws a separator's text as a section label.
            EXPECT_TRUE(action->text().isEmpty()) << action->text().toStdString();
        }
        else
            EXPECT_EQ(action->text().toStdString(), "T(" + std::string(row.captionId) + ")");
        EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText).toStdString(),
                  row.shortcut);
        EXPECT_EQ(action->isVisible(), !row.hidden);
        EXPECT_EQ(action->isChecked(), row.checked);
        // Qt reads a hidden action as disabled; none is disabled otherwise.
        EXPECT_EQ(action->isEnabled(), !row.hidden);
        if (*row.parent) {
            EXPECT_EQ(parentKeyOf(action).toStdString(), row.parent);
            childrenByParent[keyOf(row.parent)] << key;
        }
    }
    // Display order within each parent is the order of the rows.
    for (auto it = childrenByParent.cbegin(); it != childrenByParent.cend(); ++it) {
        QStringList shown;
        for (QAction *action : menus->menu(it.key())->actions())
            shown << action->objectName();
        EXPECT_EQ(shown, it.value()) << it.key().toStdString();
    }
    // Nothing beyond the rows.
    EXPECT_EQ(MainMenus::table().size(), std::size(kExpected));
}

TEST_F(Menus, MenuBarShowsFiveTitlesAndNoContextMenus)
{
    build(texts);
    QStringList titles;
    for (QAction *action : window.menuBar()->actions())
        titles << action->objectName();
    // The context roots are absent from the bar, yet each has its own non-empty menu.
    EXPECT_EQ(titles.join(u',').toStdString(), kTitles.join(u',').toStdString());
    for (const QString &root : QStringList{"mnuBookshelf2", "mnuAction2", "mnuAction3"}) {
        ASSERT_NE(menus->menu(root), nullptr);
        EXPECT_FALSE(menus->menu(root)->actions().isEmpty());
    }
}

TEST_F(Menus, EveryCaptionIdHasAnEnglishText)
{
    LanguageTexts english;
    // The real English language file from the source tree is loaded, so every caption id of the
    // program's table must have a non-empty text there.
    ASSERT_TRUE(english.load(QStringLiteral(QFM_SOURCE_DIR "/resources/lang/EN/program.xml")));
    build(english);
    for (const MenuItemSpec &row : MainMenus::table()) {
        if (row.kind == MenuItemKind::Separator)
            continue;
        const QString id = keyOf(row.captionId);
        EXPECT_TRUE(english.table().contains(id) && !english.table().value(id).isEmpty())
            << row.key;
        EXPECT_EQ(menus->item(keyOf(row.key))->text(), english.GetLangText(id)) << row.key;
    }
    // A separator stays without text even when a real language is loaded.
    EXPECT_TRUE(menus->item(QStringLiteral("lineh1"))->isSeparator());
    EXPECT_TRUE(menus->item(QStringLiteral("lineh1"))->text().isEmpty());
}

TEST_F(Menus, MissingCaptionIdShowsTheIdOnEveryItemThatSharesIt)
{
    // With "opt" removed, each of the three items that share it falls back to showing the id
    // itself.
    texts.table().remove(QStringLiteral("opt"));
    build(texts);
    for (const QString &key :
         QStringList{"mnuBookshelfOptions", "mnuToolsOptions", "mnuBookOptions"})
        EXPECT_EQ(menus->item(key)->text(), QStringLiteral("opt")) << key.toStdString();
}

TEST_F(Menus, FormTranslationLeavesTheBuiltCaptionsAlone)
{
    build(texts);
    // A language in which every caption shown is itself an id with a text.
    LanguageTexts other;
    for (const ExpectedItem &row : kExpected)
        if (QLatin1String(row.captionId) != QLatin1String("-"))
            other.table().Add(QStringLiteral("T(%1)").arg(keyOf(row.captionId)),
                              QStringLiteral("changed"));
    TranslateForm(&window, other);
    for (const ExpectedItem &row : kExpected) {
        if (QLatin1String(row.captionId) == QLatin1String("-"))
            continue;
        EXPECT_EQ(menus->item(keyOf(row.key))->text(),
                  QStringLiteral("T(%1)").arg(keyOf(row.captionId)))
            << row.key;
    }
}

TEST_F(Menus, ClickRunsTheRegisteredCommandOfItsKeyOnly)
{
    build(texts);
    QStringList ran;
    for (const MenuItemSpec &row : MainMenus::table()) {
        const QString key = keyOf(row.key);
        // setHandler accepts only the keys whose dispatch is Handler in the table, and refuses the
        // rest.
        const bool registered = menus->setHandler(key, [&ran, key] { ran << key; });
        EXPECT_EQ(registered, row.dispatch == MenuDispatch::Handler) << row.key;
    }
    for (const ExpectedItem &row : kExpected) {
        const QString key = keyOf(row.key);
        ran.clear();
        // The return value tells whether the dispatcher knows the key. The keys in kNotDispatched
        // are unknown to it.
        const bool known = menus->UniMenu1_ItemClick(key);
        EXPECT_EQ(known, !kNotDispatched.contains(key)) << row.key;
        // mnuRemoveLogo is known to the dispatcher, yet its click does not run the handler
        // registered for it.
        const bool runsCommand =
            known && !kTitles.contains(key) && key != QLatin1String("mnuRemoveLogo");
        EXPECT_EQ(ran.join(u',').toStdString(), runsCommand ? key.toStdString() : std::string())
            << row.key;
    }
    // Keys are compared exactly.
    ran.clear();
    // Keys that differ in case, that have a trailing space, that are empty or that are unknown are
    // all refused, and no handler runs.
    for (const QString &key : QStringList{"mnufind", "MNUFIND", "mnuFind ", "", "mnuUnknown"})
        EXPECT_FALSE(menus->UniMenu1_ItemClick(key)) << key.toStdString();
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(Menus, ItemWithoutHandlerRunsNothing)
{
    build(texts);
    // With no handler, the key is still known, and triggering the item runs nothing.
    EXPECT_TRUE(menus->UniMenu1_ItemClick(QStringLiteral("mnuRegenPDF")));
    menus->item(QStringLiteral("mnuRegenPDF"))->trigger();
    int runs = 0;
    ASSERT_TRUE(menus->setHandler(QStringLiteral("mnuRegenPDF"), [&runs] { ++runs; }));
    // Setting an empty handler replaces the counting one, so the trigger after it counts nothing.
    ASSERT_TRUE(menus->setHandler(QStringLiteral("mnuRegenPDF"), {}));
    menus->item(QStringLiteral("mnuRegenPDF"))->trigger();
    EXPECT_EQ(runs, 0);
}

TEST_F(Menus, ContextMenuItemsReachTheDispatcherOnce)
{
    build(texts);
    QStringList ran;
    for (const QString &key :
         QStringList{"mnuDelete", "mnuDelete2", "mnuEditCSS", "mnuRegenerateThumbnails"})
        ASSERT_TRUE(menus->setHandler(key, [&ran, key] { ran << key; }));
    for (const QString &key :
         QStringList{"mnuDelete", "mnuDelete2", "mnuEditCSS", "mnuRegenerateThumbnails"})
        menus->item(key)->trigger();
    // Each context item triggered once runs its handler exactly once, in the order triggered.
    EXPECT_EQ(ran.join(u',').toStdString(),
              "mnuDelete,mnuDelete2,mnuEditCSS,mnuRegenerateThumbnails");
}

TEST_F(Menus, ViewChecksChangeOnlyThroughTheirCommands)
{
    build(texts);
    const auto checks = [this] {
        return QList<bool>{menus->isChecked(QStringLiteral("mnuTextPage")),
                           menus->isChecked(QStringLiteral("mnuPicPage")),
                           menus->isChecked(QStringLiteral("mnuSlideView"))};
    };
    EXPECT_EQ(checks(), (QList<bool>{false, false, true}));
    // A click alone (no command registered) leaves the marks as they were.
    menus->item(QStringLiteral("mnuSlideView"))->trigger();
    menus->item(QStringLiteral("mnuTextPage"))->trigger();
    EXPECT_EQ(checks(), (QList<bool>{false, false, true}));

    // The handler sets the marks through checkPageView, which keeps exactly one of the three page
    // views checked.
    ASSERT_TRUE(menus->setHandler(QStringLiteral("mnuPicPage"),
                                  [this] { menus->checkPageView(QStringLiteral("picp")); }));
    menus->item(QStringLiteral("mnuPicPage"))->trigger();
    EXPECT_EQ(checks(), (QList<bool>{false, true, false}));
    menus->checkPageView(QStringLiteral("textp"));
    EXPECT_EQ(checks(), (QList<bool>{true, false, false}));
    menus->checkPageView(QStringLiteral("slidep"));
    EXPECT_EQ(checks(), (QList<bool>{false, false, true}));
}

TEST_F(Menus, StateRulesOfTheOwner)
{
    build(texts);
    // While a page editor is open, the tools options item is disabled.
    menus->setPageEditorOpen(true);
    EXPECT_FALSE(menus->isEnabled(QStringLiteral("mnuToolsOptions")));
    menus->setPageEditorOpen(false);
    EXPECT_TRUE(menus->isEnabled(QStringLiteral("mnuToolsOptions")));

    // deleteAllowed follows whether mnuDelete is enabled.
    EXPECT_TRUE(menus->deleteAllowed());
    menus->setEnabled(QStringLiteral("mnuDelete"), false);
    EXPECT_FALSE(menus->deleteAllowed());

    // A title's state is its menu's.
    menus->setEnabled(QStringLiteral("mnuBookshelf"), false);
    EXPECT_FALSE(menus->menu(QStringLiteral("mnuBookshelf"))->menuAction()->isEnabled());
    menus->setEnabled(QStringLiteral("mnuBookshelf"), true);
    EXPECT_TRUE(menus->isEnabled(QStringLiteral("mnuBookshelf")));

    // Hiding an item keeps its own enabled state for when it shows again.
    menus->setEnabled(QStringLiteral("mnuExit"), false);
    menus->setVisible(QStringLiteral("mnuExit"), false);
    menus->setVisible(QStringLiteral("mnuExit"), true);
    EXPECT_FALSE(menus->isEnabled(QStringLiteral("mnuExit")));
    menus->setVisible(QStringLiteral("mnuFind"), false);
    menus->setVisible(QStringLiteral("mnuFind"), true);
    EXPECT_TRUE(menus->isEnabled(QStringLiteral("mnuFind")));

    // Unknown keys change nothing and read as off.
    menus->setVisible(QStringLiteral("mnuNoSuchItem"), true);
    EXPECT_FALSE(menus->isVisible(QStringLiteral("mnuNoSuchItem")));
}

TEST_F(Menus, ContextMenuPopsUpAndItsChosenItemRunsBeforeItReturns)
{
    build(texts);
    window.show();
    QStringList ran;
    ASSERT_TRUE(menus->setHandler(QStringLiteral("mnuRename"), [&ran] { ran << "mnuRename"; }));
    bool popupShown = false;
    // The timer fires only once popupContextMenu is running its event loop. It checks that the
    // popup is shown, triggers an item, and closes the popup so the call can return.
    QTimer::singleShot(0, [&] {
        QMenu *popup = menus->menu(QStringLiteral("mnuAction2"));
        popupShown = popup->isVisible();
        menus->item(QStringLiteral("mnuRename"))->trigger();
        popup->close();
    });
    menus->popupContextMenu(QStringLiteral("mnuAction2"), QPoint(10, 10));
    EXPECT_TRUE(popupShown);
    // The chosen item's handler has run by the time popupContextMenu returns.
    EXPECT_EQ(ran.join(u',').toStdString(), "mnuRename");

    // A menu-bar title is no context menu.
    menus->popupContextMenu(QStringLiteral("mnuAction"), QPoint(10, 10));
    EXPECT_FALSE(menus->menu(QStringLiteral("mnuAction"))->isVisible());
}

namespace {

// A main window with its menus, shown and active, with a text box that can
// hold the focus.
class ShortcutWindow : public Menus {
  protected:
    void SetUp() override
    {
        // The text box is made the central widget so the shortcut test can move the focus into it.
        build(texts);
        edit = new QLineEdit(&window);
        window.setCentralWidget(edit);
        for (const QString &key : QStringList{"mnuNewTutorial", "mnuFind", "mnuHelpContents"})
            ASSERT_TRUE(menus->setHandler(key, [this, key] { ran << key; }));
        // Shortcuts are delivered only to the active window, so setup waits up to five seconds for
        // activation and fails if it does not come.
        window.show();
        window.activateWindow();
        QDeadlineTimer deadline(5000);
        while (!window.isActiveWindow() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(window.isActiveWindow());
    }

    // Unlike sendEvent, Qt's hook feeds the key through the whole input path, shortcut map
    // included, as a key from the platform would arrive. Events are then processed so the
    // triggered command has run before the check.
    void press(int key, Qt::KeyboardModifiers modifiers)
    {
        qt_handleKeyEvent(window.windowHandle(), QEvent::KeyPress, key, modifiers);
        qt_handleKeyEvent(window.windowHandle(), QEvent::KeyRelease, key, modifiers);
        QCoreApplication::processEvents();
    }

    QLineEdit *edit = nullptr;
    QStringList ran;
};

} // namespace

TEST_F(ShortcutWindow, EachShortcutRunsItsCommandOnce)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QStringList expected;
    };
    // F1 runs help with Shift or Ctrl held as well, while N without Ctrl, Shift+F and F2 run
    // nothing.
    const Case cases[] = {
        {Qt::Key_N, Qt::ControlModifier, {"mnuNewTutorial"}},
        {Qt::Key_F, Qt::ControlModifier, {"mnuFind"}},
        {Qt::Key_F1, Qt::NoModifier, {"mnuHelpContents"}},
        {Qt::Key_F1, Qt::ShiftModifier, {"mnuHelpContents"}},
        {Qt::Key_F1, Qt::ControlModifier, {"mnuHelpContents"}},
        {Qt::Key_N, Qt::NoModifier, {}},
        {Qt::Key_F, Qt::ShiftModifier, {}},
        {Qt::Key_F2, Qt::NoModifier, {}},
    };
    // Each case is run twice, once with the window focused and once with the text box focused. The
    // text box must neither swallow the shortcuts nor run any of them twice.
    for (const bool focusInTextBox : {false, true}) {
        if (focusInTextBox)
            edit->setFocus();
        else
            window.setFocus();
        for (const Case &c : cases) {
            ran.clear();
            press(c.key, c.modifiers);
            EXPECT_EQ(ran.join(u',').toStdString(), c.expected.join(u',').toStdString())
                << QKeySequence(c.key | c.modifiers).toString().toStdString()
                << (focusInTextBox ? " in the text box" : "");
        }
    }
}

TEST_F(ShortcutWindow, HiddenItemDoesNotAnswerItsShortcut)
{
    // A hidden item does not answer its shortcut, and it answers again once it is shown.
    menus->setVisible(QStringLiteral("mnuFind"), false);
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(ran.isEmpty());
    menus->setVisible(QStringLiteral("mnuFind"), true);
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(ran.join(u',').toStdString(), "mnuFind");
}

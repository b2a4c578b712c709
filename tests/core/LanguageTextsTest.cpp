#include "core/LanguageTexts.h"
#include "core/windows/FormTranslator.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace qfm;

namespace {

LanguageTexts loadTexts(const QByteArray &items)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("program.xml"));
    qfm::test::writeFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<res>" + items + "</res>");
    LanguageTexts texts;
    EXPECT_TRUE(texts.load(file));
    return texts;
}

} // namespace

TEST(LanguageTexts, LookUpRules)
{
    // The items cover an empty text, an escaped ampersand, a repeated id, an item without an id, a
    // non-item element and an id with a capital letter.
    const LanguageTexts texts = loadTexts(
        "<item id=\"ok\">OK</item><item id=\"empty\"></item><item id=\"menu\">&amp;Open File</item>"
        "<item id=\"dup\">first</item><item id=\"dup\">second</item><item>no id</item>"
        "<other id=\"any\">element name is not tested</other><item id=\"Case\">upper</item>");
    // Each case gives an id, the text GetLangText must return for it, and the text GetLangParam
    // must return.
    struct Case {
        const char *id, *text, *param;
    } cases[] = {
        {"", "", ""},
        {"ok", "OK", "ok"},
        {"missing", "missing", "missing"},
        {"empty", "BLANK (empty)", "blank"},
        {"menu", "&Open File", "open file"},
        {"dup", "first", "first"},
        {"any", "element name is not tested", "element name is not tested"},
        {"case", "case", "case"},
        {"Case", "upper", "upper"},
    };
    // Traced through the cases: an unknown or empty id comes back as itself, an empty text gives
    // "BLANK (empty)" and the parameter form "blank". The parameter form lowercases the text and
    // drops the key-letter ampersand, so "&Open File" gives "open file". Lookup is case-sensitive,
    // so "case" misses "Case".
    for (const Case &c : cases) {
        EXPECT_EQ(texts.GetLangText(QString::fromUtf8(c.id)), QString::fromUtf8(c.text)) << c.id;
        EXPECT_EQ(texts.GetLangParam(QString::fromUtf8(c.id)), QString::fromUtf8(c.param)) << c.id;
    }
    // The six entries are ok, empty, menu, dup, any and Case. The item without an id adds nothing,
    // and the second dup adds no entry.
    EXPECT_EQ(texts.table().count(), 6);
}

TEST(LanguageTexts, PlaceholderTakesTheValueLiterally)
{
    const LanguageTexts texts = loadTexts("<item id=\"m\">File {01} is missing</item>");
    // Dollar signs and backslashes in the value are copied as they are, not read as substitution
    // syntax.
    EXPECT_EQ(texts.formatLangText(QStringLiteral("m"), QStringLiteral("$1 \\a.txt")),
              QStringLiteral("File $1 \\a.txt is missing"));
    // Two marks, each value taken as it is, a mark in a value included.
    const LanguageTexts two = loadTexts("<item id=\"n\">{01} of {02} done, {01}</item>");
    // The marks are filled in one pass, so the "{02}" put in for {01} is not then replaced by the
    // second value. Both places marked {01} are filled.
    EXPECT_EQ(two.formatLangText(QStringLiteral("n"), QStringLiteral("{02}"), QStringLiteral("$2")),
              QStringLiteral("{02} of $2 done, {02}"));
}

TEST(LanguageTexts, MissingOrBrokenFileLeavesTheTexts)
{
    QTemporaryDir dir;
    // First a missing file and then an unparsable one must return false and keep the table loaded
    // before. So "a" still gives "A", not the "B" in the broken file.
    LanguageTexts texts = loadTexts("<item id=\"a\">A</item>");
    EXPECT_FALSE(texts.load(dir.filePath(QStringLiteral("none.xml"))));
    const QString broken = dir.filePath(QStringLiteral("broken.xml"));
    qfm::test::writeFile(broken, "<res><item id=\"a\">B</item>");
    EXPECT_FALSE(texts.load(broken));
    EXPECT_EQ(texts.GetLangText(QStringLiteral("a")), QStringLiteral("A"));
}

TEST(TranslateForm, CaptionsAndFontComeFromTheLanguage)
{
    // FONT and FSZE give the family and point size for the form's font; the other ids are used as
    // captions below.
    const LanguageTexts texts = loadTexts(
        "<item id=\"FONT\">DejaVu Serif</item><item id=\"FSZE\">13</item><item id=\"ttl\">Title</item>"
        "<item id=\"lbl\">Label text</item><item id=\"btn\">Press</item><item id=\"chk\">Check</item>"
        "<item id=\"frm\">Frame</item><item id=\"tab\">Tab one</item><item id=\"100\">Hundred</item>"
        "<item id=\"200\">Two hundred</item><item id=\"mnu\">Menu</item><item id=\"act\">Action</item>");
    QMainWindow form;
    form.setWindowTitle(QStringLiteral("ttl"));
    auto *central = new QWidget(&form);
    auto *layout = new QVBoxLayout(central);
    auto *label = new QLabel(QStringLiteral("lbl"));
    auto *button = new QPushButton(QStringLiteral("btn"));
    auto *check = new QCheckBox(QStringLiteral("chk"));
    auto *frame = new QGroupBox(QStringLiteral("frm"));
    auto *tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("tab"));
    // The empty tooltip must stay empty after translation.
    tabs->setTabToolTip(0, QString());
    auto *tree = new QTreeWidget;
    tree->setColumnCount(2);
    // Header column 0 holds plain text, which has no entry and is kept. Column 1 carries its id
    // "200" in UserRole data, and TranslateForm writes that id's text into the column.
    tree->headerItem()->setText(0, QStringLiteral("kept"));
    tree->headerItem()->setData(1, Qt::UserRole, QStringLiteral("200"));
    // The designed bold 8-point font is to be replaced as a whole by the language font.
    button->setFont(QFont(QStringLiteral("Sans"), 8, QFont::Bold));
    for (QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(button),
                       static_cast<QWidget *>(check), static_cast<QWidget *>(frame),
                       static_cast<QWidget *>(tabs), static_cast<QWidget *>(tree)})
        layout->addWidget(w);
    form.setCentralWidget(central);
    auto *toolbar = form.addToolBar(QStringLiteral("tools"));
    QAction *numbered = toolbar->addAction(QStringLiteral("x"));
    // A tooltip is translated only when it matches an id. "plain tip" has no entry and stays.
    numbered->setToolTip(QStringLiteral("100"));
    QAction *plain = toolbar->addAction(QStringLiteral("y"));
    plain->setToolTip(QStringLiteral("plain tip"));
    QMenu *designed = form.menuBar()->addMenu(QStringLiteral("mnu"));
    designed->addAction(QStringLiteral("act"));
    QMenu *built = form.menuBar()->addMenu(QStringLiteral("act"));
    // A menu marked with the qfmTranslated property is skipped, so its title "act" stays even
    // though "act" has a text.
    built->setProperty("qfmTranslated", true);

    TranslateForm(&form, texts);

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Title"));
    EXPECT_EQ(label->text(), QStringLiteral("Label text"));
    EXPECT_EQ(button->text(), QStringLiteral("Press"));
    EXPECT_EQ(check->text(), QStringLiteral("Check"));
    EXPECT_EQ(frame->title(), QStringLiteral("Frame"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Tab one"));
    EXPECT_TRUE(tabs->tabToolTip(0).isEmpty());
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("kept"));
    EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("Two hundred"));
    EXPECT_EQ(numbered->toolTip(), QStringLiteral("Hundred"));
    EXPECT_EQ(plain->toolTip(), QStringLiteral("plain tip"));
    EXPECT_EQ(designed->title(), QStringLiteral("Menu"));
    EXPECT_EQ(designed->actions().first()->text(), QStringLiteral("Action"));
    EXPECT_EQ(built->title(), QStringLiteral("act"));
    EXPECT_EQ(button->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(button->font().pointSize(), 13);
    // The bold weight is lost, which shows the whole font is replaced and not just its family and
    // size.
    EXPECT_FALSE(button->font().bold());
}

TEST(TranslateForm, NonNumericSizeKeepsTheSizeButTakesTheFamily)
{
    const LanguageTexts texts =
        loadTexts("<item id=\"FONT\">DejaVu Serif</item><item id=\"FSZE\">large</item>");
    QWidget form;
    QFont designed(QStringLiteral("Sans"), 17);
    form.setFont(designed);
    // A caption with no matching id is left as written.
    auto *label = new QLabel(QStringLiteral("unknown id"), &form);
    TranslateForm(&form, texts);
    EXPECT_EQ(form.font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(form.font().pointSize(), 17);
    EXPECT_EQ(label->text(), QStringLiteral("unknown id"));
}

TEST(TranslateForm, EditorVariantKeepsTheDesignedFont)
{
    const LanguageTexts texts = loadTexts(
        "<item id=\"FONT\">DejaVu Serif</item><item id=\"FSZE\">13</item><item id=\"lbl\">Label</item>");
    QWidget form;
    form.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    auto *label = new QLabel(QStringLiteral("lbl"), &form);
    // TranslateEditorForm translates captions but leaves fonts alone, so the label keeps the
    // form's 9-point font.
    TranslateEditorForm(&form, texts);
    EXPECT_EQ(label->text(), QStringLiteral("Label"));
    EXPECT_EQ(label->font().pointSize(), 9);
    EXPECT_NE(label->font().family(), QStringLiteral("DejaVu Serif"));
}

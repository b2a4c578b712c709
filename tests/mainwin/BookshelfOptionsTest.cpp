// The bookshelf options dialog: the options file into its controls and
// back, and a template change.
#include "ShelfDialogFixture.h"
#include "mainwin/ShelfDialogCommands.h"
#include "mainwin/frmBookshelfOptions.h"
#include "platform/xml/XmlDocument.h"
#include "publish/BookshelfOptionsForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

using namespace qfm;

namespace {

// Adds a Shelf folder to the shared fixture. Its helpers replace that shelf's options.xml, read
// one option back and look up a dialog control by object name.
class BookshelfOptionsTest : public test::ShelfDialogFixture {
protected:
    void SetUp() override
    {
        ShelfDialogFixture::SetUp();
        shelf = path(QStringLiteral("Shelf"));
        ASSERT_TRUE(QDir().mkpath(shelf));
    }

    // Wraps the given elements in an options root behind an XML declaration and overwrites the
    // whole file, so each call starts from exactly these options.
    void writeOptions(const QByteArray &elements)
    {
        test::writeFile(shelf + QStringLiteral("/options.xml"), "<?xml version=\"1.0\"?><options>" + elements + "</options>");
    }

    // Reads the file fresh on each call, so the value is what the dialog last wrote, not what it
    // holds in memory.
    QString option(const char *name) const
    {
        XmlDocument doc;
        EXPECT_TRUE(doc.load(shelf + QStringLiteral("/options.xml")));
        return doc.root().firstChildElement(QLatin1String(name)).text();
    }

    // A control that is not found fails the expectation under its own name and comes back as null.
    template <typename T> T *control(QDialog &dialog, const char *name)
    {
        T *found = dialog.findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    QString shelf;
};

const QByteArray kFullOptions =
    "<saveHighRes>True</saveHighRes><feedback>True</feedback><description>Shelf of guides</description>"
    "<author>Ada</author><copyright>c2</copyright><copyrightYear>2026</copyrightYear>"
    "<copyrightOwner>Guides Ltd</copyrightOwner><bookshelfURL>https://guides.example/shelf</bookshelfURL>"
    "<homeURL>https://guides.example/</homeURL><templateName>quillframe paper</templateName>"
    "<adsense>pub-1</adsense><maxImageHeight>600</maxImageHeight><maxImageWidth>800</maxImageWidth>"
    "<thumbnailHeight>120</thumbnailHeight><maxHRWidth>1600</maxHRWidth><imgCompression>40</imgCompression>";

TEST_F(BookshelfOptionsTest, EveryOptionGoesIntoItsControlAndBackUnchanged)
{
    writeOptions(kFullOptions);
    // Both callbacks are left empty: this dialog only shows values, and its OK is never clicked.
    frmBookshelfOptions dialog(app, {}, {});
    // ReadBookshelfOptions turns the file into a view, and showOptions fills the controls, the
    // template name and the caption from it.
    dialog.showOptions(QStringLiteral("Guides"), shelf, ReadBookshelfOptions(app, shelf));

    EXPECT_TRUE(control<QCheckBox>(dialog, "optSaveHighRes")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(dialog, "optFeedBack")->isChecked());
    const struct {
        const char *control;
        const char *text;
    } texts[] = {
        {"txtDescription", "Shelf of guides"}, {"txtAuthor", "Ada"},
        {"txtCopyrightYear", "2026"},          {"txtCopyrightOwner", "Guides Ltd"},
        {"txtBookshelfURL", "https://guides.example/shelf"}, {"txtHomeURL", "https://guides.example/"},
        {"txtAdsense", "pub-1"},               {"txtMaxImgHght", "600"},
        {"txtMaxImgWdth", "800"},              {"txtThumbHeight", "120"},
        {"txtMaxHRWidth", "1600"},
    };
    for (const auto &t : texts)
        EXPECT_EQ(control<QLineEdit>(dialog, t.control)->text(), QString::fromUtf8(t.text)) << t.control;
    EXPECT_EQ(control<QComboBox>(dialog, "cboCopyright")->currentText(), QStringLiteral("Free to share"));
    EXPECT_EQ(control<QLabel>(dialog, "lblTemplate")->text(), QStringLiteral("quillframe paper"));
    EXPECT_EQ(control<QSlider>(dialog, "comp")->value(), 40);
    EXPECT_EQ(dialog.templateName, QStringLiteral("quillframe paper"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Bookshelf Options: Guides"));

    const QByteArray before = test::readFile(shelf + QStringLiteral("/options.xml"));
    int regenerations = 0;
    // A second dialog whose regenerator only counts. An OK with no template change must leave the
    // count at zero.
    frmBookshelfOptions again(app, {}, [&regenerations](const QString &, const QString &) {
        ++regenerations;
        return true;
    });
    again.showOptions(QStringLiteral("Guides"), shelf, ReadBookshelfOptions(app, shelf));
    control<QPushButton>(again, "btnOK")->click();
    EXPECT_EQ(regenerations, 0);
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    XmlDocument was, now;
    ASSERT_TRUE(was.loadBytes(before));
    ASSERT_TRUE(now.load(shelf + QStringLiteral("/options.xml")));
    // The files are compared element by element, not byte by byte: the rewritten file may lay out
    // the XML differently, but every original value must come back the same.
    for (const XmlElement &element : was.root().childElements())
        EXPECT_EQ(now.root().firstChildElement(element.name()).text(), element.text()) << element.name().toStdString();
}

TEST_F(BookshelfOptionsTest, OkKeepsACopyrightIdTheLanguageLacksUnlessAnotherIsChosen)
{
    const struct {
        const char *name;
        QString chosen; // the combo box's choice; empty: not touched
        QString stored;
    } cases[] = {
        {"combo box not touched", {}, QStringLiteral("cc-by-nc")},
        {"another copyright chosen", QStringLiteral("All rights reserved"), QStringLiteral("c1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray options = kFullOptions;
        // The combo box has no entry for cc-by-nc, so it shows empty text, checked just below.
        options.replace("<copyright>c2</copyright>", "<copyright>cc-by-nc</copyright>");
        writeOptions(options);
        frmBookshelfOptions dialog(app, {}, {});
        dialog.showOptions(QStringLiteral("Guides"), shelf, ReadBookshelfOptions(app, shelf));
        auto *copyright = control<QComboBox>(dialog, "cboCopyright");
        EXPECT_EQ(copyright->currentText(), QString());
        // In the first case the combo box is never touched and the unknown id must survive OK
        // unchanged. In the second, choosing "All rights reserved" stores c1.
        if (!c.chosen.isEmpty())
            copyright->setCurrentIndex(copyright->findText(c.chosen));
        control<QPushButton>(dialog, "btnOK")->click();

        EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
        EXPECT_EQ(option("copyright"), c.stored);
        // Author is written unchanged, so the rest of the file came through the same OK.
        EXPECT_EQ(option("author"), QStringLiteral("Ada"));
    }
}

TEST_F(BookshelfOptionsTest, MissingOptionsLeaveTheControlsAsTheyWere)
{
    // Everything but the texts, the template and the limits; an unknown
    // copyright id.
    writeOptions("<copyright>gone</copyright><imgCompression>abc</imgCompression>");
    // Settings below the dialog's limits: the thumbnail height of 25 comes back as 300, and the
    // high-resolution width of 500 comes back as 0. Both changes reach the settings themselves, as
    // the checks below show.
    app.settings.thumbnailHeight = 25;
    app.settings.maxHRWidth = 500;
    frmBookshelfOptions dialog(app, {}, {});
    // What an earlier shelf left in the controls stays.
    BookshelfOptionsView earlier;
    earlier.description = QStringLiteral("earlier description");
    earlier.saveHighRes = true;
    earlier.copyright = QStringLiteral("All rights reserved");
    earlier.templateLabel = QStringLiteral("earlier template");
    earlier.imgCompression = 77;
    dialog.showOptions(QStringLiteral("Earlier"), path(QStringLiteral("earlier")), earlier);

    const BookshelfOptionsView view = ReadBookshelfOptions(app, shelf);
    EXPECT_FALSE(view.description.has_value());
    EXPECT_FALSE(view.copyright.has_value());
    EXPECT_FALSE(view.imgCompression.has_value());
    // The template label keeps the earlier text, but templateName is emptied and shelfFolder now
    // points at the new shelf.
    dialog.showOptions(QStringLiteral("Guides"), shelf, view);
    EXPECT_EQ(control<QLineEdit>(dialog, "txtDescription")->text(), QStringLiteral("earlier description"));
    EXPECT_TRUE(control<QCheckBox>(dialog, "optSaveHighRes")->isChecked());
    EXPECT_EQ(control<QComboBox>(dialog, "cboCopyright")->currentText(), QStringLiteral("All rights reserved"));
    EXPECT_EQ(control<QLabel>(dialog, "lblTemplate")->text(), QStringLiteral("earlier template"));
    EXPECT_EQ(control<QSlider>(dialog, "comp")->value(), 77);
    EXPECT_TRUE(dialog.templateName.isEmpty());
    EXPECT_EQ(dialog.shelfFolder, shelf);
    // The limits come from the settings, raised where they are too small.
    EXPECT_EQ(control<QLineEdit>(dialog, "txtMaxImgWdth")->text(), QStringLiteral("640"));
    EXPECT_EQ(control<QLineEdit>(dialog, "txtMaxImgHght")->text(), QStringLiteral("480"));
    EXPECT_EQ(control<QLineEdit>(dialog, "txtThumbHeight")->text(), QStringLiteral("300"));
    EXPECT_EQ(control<QLineEdit>(dialog, "txtMaxHRWidth")->text(), QStringLiteral("0"));
    EXPECT_EQ(app.settings.thumbnailHeight, 300);
    EXPECT_EQ(app.settings.maxHRWidth, 0);

    // No file at all: nothing is set, not even the caption.
    QFile::remove(shelf + QStringLiteral("/options.xml"));
    // With no options file at all, loaded is false and not even the limits, which otherwise come
    // from the settings, are filled in.
    const BookshelfOptionsView none = ReadBookshelfOptions(app, shelf);
    EXPECT_FALSE(none.loaded);
    EXPECT_FALSE(none.maxImageWidth.has_value());
}

TEST_F(BookshelfOptionsTest, ANewTemplateIsCopiedAndTheShelfRegeneratedOnce)
{
    // A regeneration that ran made the contents in its own window; one the
    // user declined leaves them to the dialog.
    for (const bool ran : {true, false}) {
        SCOPED_TRACE(ran ? "regenerated" : "declined");
        writeOptions(kFullOptions);
        // qframetoc.xml is removed first so the last check can tell whether the dialog wrote one.
        // It does so only when the regeneration was declined.
        QFile::remove(shelf + QStringLiteral("/qframetoc.xml"));
        test::writeFile(shelf + QStringLiteral("/index.htm"), "old index");
        test::writeFile(shelf + QStringLiteral("/T/C/Books/B/qframe.htm"), "book");
        QStringList regenerated;
        bool hiddenBefore = false;
        // The regenerator reads the dialog through this pointer, which is set once the dialog
        // exists, to record whether the dialog was already hidden when regeneration ran.
        frmBookshelfOptions *open = nullptr;
        frmBookshelfOptions dialog(
            app, [] { return std::optional<QString>(QStringLiteral("quillframe default")); },
            [&](const QString &folder, const QString &name) {
                regenerated << folder + QLatin1Char('|') + name;
                hiddenBefore = !open->isVisible();
                return ran;
            });
        open = &dialog;
        dialog.showOptions(QStringLiteral("Guides"), shelf, ReadBookshelfOptions(app, shelf));
        // The dialog is shown, so that being hidden during regeneration means the dialog hid
        // itself.
        dialog.show();
        // btnChange asks the chooser, which here always returns "quillframe default", and keeps
        // the answer as newTemplateName until OK.
        control<QPushButton>(dialog, "btnChange")->click();
        EXPECT_EQ(dialog.newTemplateName, QStringLiteral("quillframe default"));
        control<QLineEdit>(dialog, "txtAuthor")->setText(QStringLiteral("Grace"));
        control<QPushButton>(dialog, "btnOK")->click();

        // Exactly one regeneration, given the shelf folder and the shelf's name.
        EXPECT_EQ(regenerated, QStringList{shelf + QStringLiteral("|Guides")});
        EXPECT_TRUE(hiddenBefore);
        // The template's files come from bookshelf_files_lib under the program folder. The shelf's
        // old index.htm is replaced by the template's copy.
        const QString source =
            app.ProgramFolder + QStringLiteral("/bookshelf_files_lib/quillframe default");
        EXPECT_EQ(test::readFile(shelf + QStringLiteral("/index.htm")),
                  test::readFile(source + QStringLiteral("/index.htm")));
        EXPECT_EQ(option("templateName"), QStringLiteral("quillframe default"));
        EXPECT_EQ(option("author"), QStringLiteral("Grace"));
        EXPECT_EQ(QFileInfo(shelf + QStringLiteral("/qframetoc.xml")).isFile(), !ran);
    }
}

TEST_F(BookshelfOptionsTest, ATemplateCopyThatCannotFinishLeavesEveryFileAsItWas)
{
    writeOptions(kFullOptions);
    test::writeFile(shelf + QStringLiteral("/index.htm"), "old index");
    test::writeFile(shelf + QStringLiteral("/qfcommon.xsl"), "old common");
    test::writeFile(shelf + QStringLiteral("/_resources/logo.svg"), "old logo");
    // A folder where the template puts one of its last files.
    ASSERT_TRUE(QDir().mkpath(shelf + QStringLiteral("/toc_search.xsl")));
    const auto before = test::snapshot(shelf);
    int regenerations = 0;
    frmBookshelfOptions dialog(app, [] { return std::optional<QString>(QStringLiteral("quillframe default")); },
                               [&regenerations](const QString &, const QString &) {
                                   ++regenerations;
                                   return true;
                               });
    dialog.showOptions(QStringLiteral("Guides"), shelf, ReadBookshelfOptions(app, shelf));
    dialog.show();
    control<QPushButton>(dialog, "btnChange")->click();
    control<QPushButton>(dialog, "btnOK")->click();

    // The whole shelf tree matches the snapshot: no file the copy reached before failing is left
    // changed, and the options are not written either.
    EXPECT_EQ(test::snapshot(shelf), before);
    EXPECT_EQ(regenerations, 0);
    // One error, naming the path that blocked the copy.
    ASSERT_EQ(reporter.messages.size(), 1) << reporter.texts().join('\n').toStdString();
    EXPECT_TRUE(reporter.messages.first().text.startsWith(QStringLiteral("Error Bookshelf Options Save: ")));
    EXPECT_TRUE(reporter.messages.first().text.contains(QStringLiteral("toc_search.xsl")));
    // The dialog stays for a correction: nothing was changed.
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(BookshelfOptionsTest, ALimitThatIsNoNumberWritesNothing)
{
    writeOptions(kFullOptions);
    const QByteArray before = test::readFile(shelf + QStringLiteral("/options.xml"));
    int regenerations = 0;
    frmBookshelfOptions dialog(app, [] { return std::optional<QString>(QStringLiteral("quillframe default")); },
                               [&regenerations](const QString &, const QString &) {
                                   ++regenerations;
                                   return true;
                               });
    dialog.showOptions(QStringLiteral("Guides"), shelf, ReadBookshelfOptions(app, shelf));
    control<QPushButton>(dialog, "btnChange")->click();
    // An empty width, a word and 40000 are each turned down. The options file stays byte for byte
    // as it was after every attempt.
    for (const char *bad : {"", "wide", "40000"}) {
        reporter.messages.clear();
        control<QLineEdit>(dialog, "txtMaxImgWdth")->setText(QString::fromLatin1(bad));
        control<QPushButton>(dialog, "btnOK")->click();
        EXPECT_EQ(test::readFile(shelf + QStringLiteral("/options.xml")), before) << bad;
        // Cleared before each attempt, so this single message is the one from this OK.
        ASSERT_EQ(reporter.messages.size(), 1);
        EXPECT_TRUE(reporter.messages.first().text.startsWith(QStringLiteral("Error Bookshelf Options Save: ")));
    }
    EXPECT_EQ(regenerations, 0);
    // The template was chosen with btnChange but never copied, because no OK got past the bad
    // limit.
    EXPECT_FALSE(QFileInfo(shelf + QStringLiteral("/qfx_slide.xsl")).exists());
}

TEST_F(BookshelfOptionsTest, AnOptionsFileThatCannotBeReadIsReportedInsteadOfShown)
{
    const QString file = shelf + QStringLiteral("/options.xml");
    struct Case {
        const char *what;
        std::function<void()> make;
        // Only the folder standing in place of the file keeps the dialog from opening. Text that
        // is not XML and a missing file both open it.
        bool shown; // the dialog opened (with its own values where the file gave none)
    } cases[] = {
        {"a folder in its place", [&] { ASSERT_TRUE(QDir().mkpath(file)); }, false},
        {"not XML", [&] { test::writeFile(file, "blank"); }, true},
        {"missing", [] {}, true},
    };
    // The shelf node is added and selected, because the command works on the selected shelf's
    // folder.
    tree.selectNode(addShelf(QStringLiteral("Guides"), shelf));
    ShelfDialogCommands commands(app, tree, nullptr, {}, {}, {});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both removals are needed: the case before may have left either a folder or a file at
        // this path.
        QDir(file).removeRecursively();
        QFile::remove(file);
        c.make();
        reporter.messages.clear();
        bool shown = false;
        // The dialog runs its own modal loop. This timer fires inside that loop, finds the dialog
        // by its object name and rejects it, so that mnuBookshelfOptions_Click returns.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (dialog && dialog->objectName() == QLatin1String("frmBookshelfOptions")) {
                shown = true;
                static_cast<QDialog *>(dialog)->reject();
            }
        });
        closer.start(10);
        commands.mnuBookshelfOptions_Click();
        EXPECT_EQ(shown, c.shown);
        if (c.shown) {
            EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
            continue;
        }
        // When the dialog does not open, the user is told once, with the options file's path in
        // the message.
        ASSERT_EQ(reporter.messages.size(), 1);
        EXPECT_TRUE(reporter.messages[0].text.startsWith(
            QStringLiteral("Error in retrieving bookshelf options: ")))
            << reporter.messages[0].text.toStdString();
        EXPECT_TRUE(reporter.messages[0].text.contains(file))
            << reporter.messages[0].text.toStdString();
    }
}

} // namespace
